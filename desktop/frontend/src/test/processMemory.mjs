// For tests: what the test process holds in memory now, and the most it has ever held.
export const residentBytes = () => process.memoryUsage().rss;
export const peakResidentBytes = () => process.resourceUsage().maxRSS * 1024;
