// `./dev editor` opens a copy of the sample project under build/, so what the plug-in's tools write never
// lands in the checkout; the copy is made again when the sample changes or on --fresh. `./dev editor --city`
// does the same with the sample city that tools/city-sample.mjs makes from the plug-in's test fixtures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { hostBinary, root, toolCaller } from './start-editor.mjs';
import { closeClient, stopChild } from './teardown.mjs';

const SCRIPT = join(root, 'tools/editor-project.sh');
const copyOf = (sample, copy, ...flags) => execFileSync(SCRIPT, [sample, copy, ...flags], { encoding: 'utf8' }).trim();

test('the copy is made when missing, kept between runs, and made again when the sample changes or on --fresh', () => {
  const dir = mkdtempSync(join(tmpdir(), 'corvantis-editor-project-'));
  try {
    const sample = join(dir, 'Sample');
    mkdirSync(join(sample, 'Config'), { recursive: true });
    writeFileSync(join(sample, 'Sample.uproject'), '{"FileVersion": 3}\n');
    writeFileSync(join(sample, 'Config', 'DefaultEditor.ini'), '[A]\n');
    const copy = join(dir, 'build', 'editor-project');
    const left = join(copy, 'Norwenthal', 'Kits', 'Mine.json');
    const runLeaves = () => {
      mkdirSync(join(copy, 'Norwenthal', 'Kits'), { recursive: true });
      writeFileSync(left, '{}');
    };

    assert.equal(copyOf(sample, copy), copy);
    assert.equal(readFileSync(join(copy, 'Config', 'DefaultEditor.ini'), 'utf8'), '[A]\n');
    runLeaves();
    copyOf(sample, copy);
    assert.ok(existsSync(left), 'an unchanged sample keeps what the last run left');

    const later = new Date(Date.now() + 60_000);
    writeFileSync(join(sample, 'Config', 'DefaultEditor.ini'), '[B]\n');
    utimesSync(join(sample, 'Config', 'DefaultEditor.ini'), later, later);
    copyOf(sample, copy);
    assert.equal(existsSync(left), false, 'a newer sample makes the copy again');
    assert.equal(readFileSync(join(copy, 'Config', 'DefaultEditor.ini'), 'utf8'), '[B]\n');
    runLeaves();
    copyOf(sample, copy);
    assert.ok(existsSync(left), 'a sample file dated in the future does not make the copy again on every run');

    runLeaves();
    copyOf(sample, copy, '--fresh');
    assert.equal(existsSync(left), false, '--fresh makes the copy again');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

const readFixture = (file) => JSON.parse(readFileSync(join(root, 'engine-standin/tests/fixtures', file), 'utf8'));

test('the sample city holds the city graphs, their grammar, the kits at their import scale and the engine cube, and a second run changes no file', () => {
  const dir = mkdtempSync(join(tmpdir(), 'corvantis-city-sample-'));
  const make = () => execFileSync('node', [join(root, 'tools/city-sample.mjs'), dir], { encoding: 'utf8' }).trim();
  try {
    assert.equal(make(), dir);
    const fixture = JSON.parse(readFileSync(join(dir, 'StandInFixture.json'), 'utf8'));
    const byPath = new Map(fixture.assets.map((asset) => [asset.path, asset]));
    assert.equal(byPath.size, fixture.assets.length, 'each asset once');
    for (const asset of [...readFixture('pcg-primitives-cities.json').assets, ...readFixture('pcg-primitives-grammar.json').assets]) {
      assert.ok(byPath.has(asset.path), `${asset.path} is in the sample city`);
    }
    assert.deepEqual(byPath.get('/Engine/BasicShapes/Cube').size, [100, 100, 100]);
    // Harbour town is imported at 10 (a 90-unit house stands 9 m), retro urban at 3.
    assert.deepEqual(byPath.get('/Game/HarbourTown/SM_Bldg_House_A_01').size, [1000, 800, 900]);
    assert.deepEqual(byPath.get('/Game/RetroUrban/wall-a').size, [300, 30, 300]);
    assert.ok(existsSync(join(dir, 'CitySample.uproject')) && existsSync(join(dir, 'Config', 'DefaultEditor.ini')));

    const times = () => ['CitySample.uproject', 'StandInFixture.json', 'Config/DefaultEditor.ini'].map((file) => statSync(join(dir, file)).mtimeMs);
    const past = new Date(Date.now() - 60_000);
    for (const file of ['CitySample.uproject', 'StandInFixture.json', 'Config/DefaultEditor.ini']) utimesSync(join(dir, file), past, past);
    const before = times();
    make();
    assert.deepEqual(times(), before, 'an unchanged sample keeps its files, so its copy under build/ is kept too');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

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

const checkoutStatus = (...paths) => execFileSync('git', ['status', '--porcelain', '--ignored=no', '--', ...paths], { cwd: root, encoding: 'utf8' });
// What a run writes into its project (kit profiles, the city set-up, city graphs and records), found
// anywhere in the checkout outside build/.
const strayProjectFiles = () =>
  execFileSync('git', ['ls-files', '--others', '--exclude-standard'], { cwd: root, encoding: 'utf8' })
    .split('\n')
    .filter((path) => /(^|\/)(Norwenthal|Saved)\//.test(path) || /(^|\/)CitySample/.test(path));

// Starts `./dev editor` with flags on a free port and connects a client. A host named by
// CORVANTIS_E2E_EDITOR runs as it is (./dev editor reads it too); otherwise ./dev builds the default one.
async function startDevEditor(flags) {
  const port = await freePort();
  // ./dev reads a relative host from the checkout's root, this file from its own folder.
  const env = process.env.CORVANTIS_E2E_EDITOR ? { ...process.env, CORVANTIS_E2E_EDITOR: hostBinary } : process.env;
  const editor = spawn(join(root, 'dev'), ['editor', ...flags, '--port', String(port)], { cwd: root, env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  editor.stdout.on('data', (d) => (output += d));
  editor.stderr.on('data', (d) => (output += d));
  const client = new Client({ name: 'corvantis-e2e', version: '0.1.0' });
  const stop = async () => {
    await closeClient(client);
    await stopChild(editor);
  };
  try {
    await new Promise((done, reject) => {
      const timer = setTimeout(() => reject(new Error(`./dev editor did not start:\n${output}`)), 200_000);
      const poll = setInterval(() => {
        if (output.includes(`listening on 127.0.0.1:${port}/mcp`)) {
          clearInterval(poll);
          clearTimeout(timer);
          done();
        }
      }, 100);
      editor.once('exit', (code) => {
        clearInterval(poll);
        clearTimeout(timer);
        reject(new Error(`./dev editor ended with ${code}:\n${output}`));
      });
    });
    await client.connect(new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`)));
  } catch (e) {
    await stop();
    throw e;
  }
  return { call: toolCaller(client), stop };
}

test('a kit tool run through ./dev editor writes into the copy and leaves the checkout clean', { timeout: 240_000 }, async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  assert.equal(checkoutStatus('engine-standin/SampleProject'), '', 'the sample project is clean before the run');
  const editor = await startDevEditor(['--fresh']);
  try {
    const answer = await editor.call('classify_assets', { folder: ['/Game/Kits/Street'], kit: 'Street' });
    assert.equal(answer.isError, false, JSON.stringify(answer));
    assert.ok(existsSync(join(root, 'build', 'editor-project', 'Norwenthal', 'Kits', 'Street.json')), 'the profile is in the copy');
    assert.equal(checkoutStatus('engine-standin/SampleProject'), '', 'the checkout stays clean');
  } finally {
    await editor.stop();
  }
});

const POLL_LIMIT_MS = 60_000;

test('./dev editor --city: a newcomer analyses a kit, builds a city with it, follows the job to its end and finds the volume, in a copy under build/', { timeout: 240_000 }, async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  const strayBefore = strayProjectFiles();
  const editor = await startDevEditor(['--city', '--fresh']);
  try {
    // The kits stand at their designers' import scale: no units warning.
    const harbour = await editor.call('analyze_kit', { folder: '/Game/HarbourTown' });
    assert.equal(harbour.isError, false, JSON.stringify(harbour));
    assert.deepEqual([harbour.kit, harbour.counts, harbour.units_warning], ['whole_buildings', { building: 11 }, undefined]);
    const retro = await editor.call('analyze_kit', { folder: '/Game/RetroUrban' });
    assert.deepEqual([retro.kit, retro.analysis.storey_cm, retro.units_warning], ['modular', 300, undefined]);

    const graphs = await editor.call('list_pcg_graphs');
    assert.equal(graphs.pcg_primitives, true, JSON.stringify(graphs));

    const built = await editor.call('build_pcg_city', { assets_folder: '/Game/RetroUrban' });
    assert.equal(built.isError, false, JSON.stringify(built));
    assert.equal(built.status, 'running');
    assert.equal(built.models.kit_name, 'RetroUrban');
    assert.deepEqual(Object.keys(built.models.layers).filter((layer) => built.models.layers[layer].uses === 'kit').sort(), ['buildings', 'facade_props', 'roads', 'trees']);

    const deadline = Date.now() + POLL_LIMIT_MS;
    let status;
    for (;;) {
      status = await editor.call('pcg_job_status', { job_id: built.job_id });
      if (status.status !== 'running') break;
      assert.ok(Date.now() < deadline, `${built.job_id} still running after ${POLL_LIMIT_MS} ms`);
      await new Promise((done) => setTimeout(done, 200));
    }
    assert.equal(status.status, 'done', JSON.stringify(status));
    assert.ok(status.kit_instances_by_layer.buildings > 0, JSON.stringify(status.kit_instances_by_layer));

    const { volumes } = await editor.call('list_pcg_volumes');
    const city = volumes.find((volume) => volume.label === built.label);
    assert.ok(city && city.generated.instances > 0 && city.generated.project_instances > 0, JSON.stringify(volumes));

    // The district tools' default mesh, the engine cube, is there.
    const district = await editor.call('build_district', { blocks_x: 1, blocks_y: 1 });
    assert.equal(district.isError, false, JSON.stringify(district));
    assert.ok(district.created > 0 && district.failed === 0, JSON.stringify(district));

    const copy = join(root, 'build', 'editor-city-project');
    assert.ok(existsSync(join(copy, 'Norwenthal', 'Kits', 'RetroUrban.json')), 'the profile is in the copy');
    assert.ok(existsSync(join(copy, 'Saved', 'Norwenthal', 'Cities')), 'the city records are in the copy');
    assert.deepEqual(strayProjectFiles(), strayBefore, 'nothing of the project lands in the checkout');
    assert.equal(checkoutStatus('engine-standin/SampleProject', 'engine-standin/tests/fixtures'), '', 'the sample and the fixtures are untouched');
  } finally {
    await editor.stop();
  }
});

test('./dev editor --city refuses a project of the caller\'s own', () => {
  const run = spawnSync(join(root, 'dev'), ['editor', '--city', '--project', tmpdir()], { cwd: root, encoding: 'utf8' });
  assert.equal(run.status, 2, run.stdout + run.stderr);
  assert.match(run.stdout, /does not go with --project/);
});
