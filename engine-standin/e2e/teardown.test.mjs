// The teardown helpers end even when what they end does not cooperate: a client whose close() never
// settles (once seen with the MCP client, which left the editor host running and the run hanging) and a
// child that ignores SIGTERM.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { closeClient, settledWithin, stopChild } from './teardown.mjs';

test('a close() that never settles is given up after the wait, and not before', async (t) => {
  // The wait is held on a mock clock: how long the machine takes to run the test says nothing of it.
  t.mock.timers.enable({ apis: ['setTimeout'] });
  let over = false;
  void closeClient({ close: () => new Promise(() => {}) }, 200).then(() => (over = true));
  const turn = () => new Promise((resolve) => setImmediate(resolve));
  await turn();
  t.mock.timers.tick(199);
  await turn();
  assert.equal(over, false, 'given up before the wait was over');
  t.mock.timers.tick(1);
  await turn();
  assert.equal(over, true, 'still waiting after the wait was over');
  assert.equal(await settledWithin(Promise.reject(new Error('refused')), 200), true, 'a rejection has settled');
});

test('stopChild ends a child however it takes SIGTERM', async (t) => {
  const cases = [
    { name: 'a child that ends on SIGTERM', script: 'setInterval(() => {}, 1000)', ended: { code: null, signal: 'SIGTERM' } },
    {
      name: 'a child that ignores SIGTERM is killed after the grace',
      script: "process.on('SIGTERM', () => {}); setInterval(() => {}, 1000); console.log('ready')",
      ended: { code: null, signal: 'SIGKILL' },
    },
    { name: 'a child that has already ended', script: '', ended: { code: 0, signal: null } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const child = spawn(process.execPath, ['-e', c.script], { stdio: ['ignore', 'pipe', 'ignore'] });
      if (c.script.includes('ready')) await new Promise((ready) => child.stdout.once('data', ready));
      else if (!c.script) await new Promise((gone) => child.once('exit', gone));
      assert.deepEqual(await stopChild(child, 300), c.ended);
    });
  }
});

test('stopChild ends even when its exit listener is removed elsewhere', async () => {
  // As a start-up's output watcher once did when the host logged on its way out.
  const child = spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)'], { stdio: 'ignore' });
  const stopping = stopChild(child, 300);
  child.removeAllListeners('exit');
  assert.deepEqual(await stopping, { code: null, signal: 'SIGTERM' });
});
