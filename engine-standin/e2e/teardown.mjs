// Teardown that always ends. A client's close() that never settles is given up after a short wait, and a
// child process is killed whatever its own shutdown does, so a hang fails its file by name instead of
// holding the whole run.
export const GRACE_MS = 5000;

// Waits for `promise` at most `ms`; resolves to true when it settled in time (a rejection counts as settled).
export async function settledWithin(promise, ms = GRACE_MS) {
  let timer;
  const late = new Promise((resolve) => {
    timer = setTimeout(() => resolve(false), ms);
  });
  try {
    return await Promise.race([promise.then(() => true, () => true), late]);
  } finally {
    clearTimeout(timer);
  }
}

// Closes an MCP client without letting a close that never settles hold the teardown.
export async function closeClient(client, ms = GRACE_MS) {
  if (client && !(await settledWithin(Promise.resolve().then(() => client.close()), ms)))
    console.error(`the MCP client's close() did not settle within ${ms} ms; going on without it`);
}

// Ends `child` with SIGTERM, and SIGKILL when it is still there after the grace. Resolves to how it
// ended, { code, signal }, also when it had ended before. The exit event alone is not relied on (a
// listener removed elsewhere would leave the wait without an end): the child's state is also polled.
export async function stopChild(child, graceMs = GRACE_MS) {
  const ended = () => child.exitCode !== null || child.signalCode !== null;
  if (!ended()) {
    await new Promise((resolve) => {
      const done = () => {
        clearInterval(poll);
        clearTimeout(kill);
        resolve();
      };
      const poll = setInterval(() => ended() && done(), 100);
      const kill = setTimeout(() => child.kill('SIGKILL'), graceMs);
      child.once('exit', done);
      child.kill('SIGTERM');
    });
  }
  return { code: child.exitCode, signal: child.signalCode };
}
