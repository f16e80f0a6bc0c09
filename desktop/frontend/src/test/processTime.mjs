// For tests: the test process's own processor time (all its threads, user and system), in seconds. A bound
// on it holds on a loaded machine, where the clock runs on while other processes have the cores.
export const processorSeconds = () => {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1e6;
};
