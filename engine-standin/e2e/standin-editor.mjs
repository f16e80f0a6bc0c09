// The stand-in editor host on a fixture project, reached by the official MCP client.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { dirname, join, resolve } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { closeClient, stopChild } from './teardown.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const hostBinary = resolve(root, 'build/default/engine-standin/corvantis-editor-host');
export const levelFixture = resolve(root, 'engine-standin/tests/fixtures/level-fixture.json');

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

// A project folder with the fixture level (a file, or the fixture's JSON text) and, when given, plug-in settings.
function makeProject(settings = '', fixture = levelFixture) {
  const dir = mkdtempSync(join(tmpdir(), 'corvantis-level-'));
  writeFileSync(join(dir, 'LevelTest.uproject'), '{"FileVersion": 3}\n');
  if (fixture.trimStart().startsWith('{')) writeFileSync(join(dir, 'StandInFixture.json'), fixture);
  else copyFileSync(fixture, join(dir, 'StandInFixture.json'));
  mkdirSync(join(dir, 'Config'));
  writeFileSync(join(dir, 'Config', 'DefaultEditor.ini'), `[/Script/CorvantisUnreal.CorvantisUnrealSettings]\n${settings}`);
  return dir;
}

export async function startEditor(settings, { fixture = levelFixture, hostArgs = [] } = {}) {
  const project = makeProject(settings, fixture);
  const port = await freePort();
  const child = spawn(hostBinary, ['--port', String(port), '--project', project, ...hostArgs], { stdio: ['ignore', 'pipe', 'pipe'] });
  await new Promise((done, reject) => {
    let output = '';
    const timer = setTimeout(() => {
      stopChild(child);
      reject(new Error(`host did not start:\n${output}`));
    }, 15000);
    const onExit = (code) => reject(new Error(`host exited with ${code}:\n${output}`));
    // Once listening, the output is no longer watched: the host's lines on its way out once cleared every
    // exit listener here, the stop's too, and the stop then waited for an exit nobody heard.
    const onData = (chunk) => {
      output += chunk;
      if (output.includes(`listening on 127.0.0.1:${port}/mcp`)) {
        clearTimeout(timer);
        child.off('exit', onExit);
        child.stdout.off('data', onData).resume();
        child.stderr.off('data', onData).resume();
        done();
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', onExit);
  });
  const client = new Client({ name: 'corvantis-level-e2e', version: '0.1.0' });
  const stop = async () => {
    await closeClient(client);
    await stopChild(child);
    rmSync(project, { recursive: true, force: true });
  };
  try {
    await client.connect(new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`)));
  } catch (e) {
    await stop();
    throw e;
  }
  // The tool's own result object, and whether the client was told it is an error.
  const call = async (name, args = {}) => {
    const answer = await client.callTool({ name, arguments: args });
    return { ...answer.structuredContent, isError: answer.isError };
  };
  return { call, stop, project };
}
