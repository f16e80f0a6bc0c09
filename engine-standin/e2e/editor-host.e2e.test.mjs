// The official MCP client against the stand-in editor host, as Corvantis Desktop's MCP host connects to it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, resolve } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const hostBinary = resolve(root, 'build/default/engine-standin/corvantis-editor-host');

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

function startHost(port) {
  return new Promise((resolveHost, reject) => {
    const child = spawn(hostBinary, ['--port', String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    const timer = setTimeout(() => reject(new Error(`host did not start listening:\n${output}`)), 15000);
    const onData = (chunk) => {
      output += chunk;
      if (output.includes(`Corvantis MCP listening on 127.0.0.1:${port}/mcp`)) {
        clearTimeout(timer);
        resolveHost({ child, output: () => output });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => reject(new Error(`host exited with ${code}:\n${output}`)));
  });
}

let host;
let client;
let port;

before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  port = await freePort();
  host = await startHost(port);
  client = new Client({ name: 'corvantis-e2e', version: '0.1.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`)));
});

after(async () => {
  await client?.close();
  if (host) {
    const exited = new Promise((done) => host.child.once('exit', (code) => done(code)));
    host.child.removeAllListeners('exit');
    host.child.kill('SIGTERM');
    assert.equal(await exited, 0);
  }
});

test('initialize tells the client who the server is', () => {
  assert.deepEqual(client.getServerVersion(), { name: 'corvantis-unreal', version: '0.1.0' });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  assert.match(client.getInstructions(), /^Corvantis for Unreal Editor\. Call tools by their names/);
});

test('ping answers', async () => {
  assert.deepEqual(await client.ping(), {});
});

test('lists tools, resources and prompts', async () => {
  assert.deepEqual((await client.listTools()).tools, []);
  assert.deepEqual((await client.listResources()).resources, []);
  assert.deepEqual((await client.listPrompts()).prompts, []);
});

test('a tool call comes back as a tool error, not a protocol error', async () => {
  const result = await client.callTool({ name: 'ping_editor', arguments: {} });
  assert.equal(result.isError, true);
  assert.equal(result.structuredContent.code, 'unknown_tool');
  assert.equal(JSON.parse(result.content[0].text).message, 'ping_editor is not available in this build.');
});
