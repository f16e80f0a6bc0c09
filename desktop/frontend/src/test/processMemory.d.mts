export function residentBytes(): number;
export function peakResidentBytes(): number;
