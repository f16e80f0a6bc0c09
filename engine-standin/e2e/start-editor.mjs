// Starts the stand-in editor host on a fresh project holding a fixture, and connects the official MCP client.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { dirname, join, resolve } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { closeClient, stopChild } from './teardown.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// Another build's host can be named for a run beside the default build's.
export const hostBinary = process.env.CORVANTIS_E2E_EDITOR ? resolve(process.env.CORVANTIS_E2E_EDITOR) : resolve(root, 'build/default/engine-standin/corvantis-editor-host');
// How long the host may take to listen: its plug-ins load from disk, which a machine busy compiling
// slows by many times; as long as the suites' other waits (CI raises them).
export const HOST_START_MS = Math.max(60000, 4 * Number(process.env.CORVANTIS_TEST_WAIT_MS || 0));

// A number JSON cannot carry, such as 1e400 (read as infinite): a test puts rawNumber('1e400') where it
// wants one, and the request leaves with the bare number text in its place.
const RAW_NUMBER = '\u0001raw-number:';
export const rawNumber = (text) => `${RAW_NUMBER}${text}`;
const withRawNumbers = (init) =>
  typeof init?.body === 'string' ? { ...init, body: init.body.replace(/"\\u0001raw-number:([^"]*)"/g, '$1') } : init;

// The tool's own result object, and whether the client was told it is an error.
export const toolCaller = (client) => async (name, args = {}) => {
  const answer = await client.callTool({ name, arguments: args });
  return { ...answer.structuredContent, isError: answer.isError };
};

function freePort() {
  return new Promise((done, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// Resolves once the host listens on port; rejects when it exits, cannot bind the port (portTaken) or
// takes longer than HOST_START_MS.
export function hostListening(child, port) {
  return new Promise((done, reject) => {
    let output = '';
    const finish = (error) => {
      clearTimeout(timer);
      child.off('exit', onExit);
      child.stdout.off('data', onData).resume();
      child.stderr.off('data', onData).resume();
      if (error) reject(error);
      else done();
    };
    const timer = setTimeout(() => {
      stopChild(child);
      finish(new Error(`host did not start within ${HOST_START_MS} ms:\n${output}`));
    }, HOST_START_MS);
    const onExit = (code) => finish(new Error(`host exited with ${code}:\n${output}`));
    // Once listening the output is no longer watched, so no listener of the stop is ever removed.
    const onData = (chunk) => {
      output += chunk;
      if (output.includes(`listening on 127.0.0.1:${port}/mcp`)) finish();
      else if (output.includes(`Could not bind HTTP port ${port}`)) finish(Object.assign(new Error(`port ${port} was taken:\n${output}`), { portTaken: true }));
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', onExit);
  });
}

// fixture: what the project's StandInFixture.json holds, as an object or as its text; hostArgs: more
// command-line options of the host.
export async function startEditor(fixture, settings = '', projectName = 'E2E', hostArgs = []) {
  const project = mkdtempSync(join(tmpdir(), 'corvantis-e2e-'));
  writeFileSync(join(project, `${projectName}.uproject`), '{"FileVersion": 3}\n');
  writeFileSync(join(project, 'StandInFixture.json'), typeof fixture === 'string' ? fixture : JSON.stringify(fixture));
  mkdirSync(join(project, 'Config'));
  writeFileSync(join(project, 'Config', 'DefaultEditor.ini'), `[/Script/CorvantisUnreal.CorvantisUnrealSettings]\n${settings}`);
  // A port just found free can be taken before the host binds it (another suite's host, or a client's
  // outgoing connection); the host then says so and a fresh port is tried.
  let port;
  let child;
  for (let attempt = 1; ; attempt++) {
    port = await freePort();
    child = spawn(hostBinary, ['--port', String(port), '--project', project, ...hostArgs], { stdio: ['ignore', 'pipe', 'pipe'] });
    try {
      await hostListening(child, port);
      break;
    } catch (e) {
      if (!e.portTaken || attempt === 5) {
        rmSync(project, { recursive: true, force: true });
        throw e;
      }
      await stopChild(child);
    }
  }
  const client = new Client({ name: 'corvantis-e2e', version: '0.1.0' });
  const stop = async () => {
    await closeClient(client);
    await stopChild(child);
    rmSync(project, { recursive: true, force: true });
  };
  try {
    const transport = new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`), {
      fetch: (url, init) => fetch(url, withRawNumbers(init)),
    });
    await client.connect(transport);
  } catch (e) {
    await stop();
    throw e;
  }
  const call = toolCaller(client);
  // The whole tools/call answer, content blocks included.
  const callRaw = (name, args = {}) => client.callTool({ name, arguments: args });
  return { call, callRaw, stop, project, port };
}
