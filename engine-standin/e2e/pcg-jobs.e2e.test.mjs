// Generation jobs through the official MCP client, against the stand-in editor host with the PCG
// Primitives city fixture. The host's generation is its own deterministic simulation: these tests hold
// what the tools report of a generation, not what the real framework would generate.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { hostBinary, root, startEditor } from './start-editor.mjs';

const cities = JSON.parse(readFileSync(join(root, 'engine-standin/tests/fixtures/pcg-primitives-cities.json'), 'utf8'));
const grammars = JSON.parse(readFileSync(join(root, 'engine-standin/tests/fixtures/pcg-primitives-grammar.json'), 'utf8'));
const CIRCULAR = '/PCGPrimitives/Examples/City/City_Circular_1km_2_arteries_NoAssetLibrary.City_Circular_1km_2_arteries_NoAssetLibrary';
const SPAWN = '/PCGPrimitives/Primitives/Spawn/Spawn_Assets';
const TREE = '/PCGPrimitives/Nature/Meshes/SM_Tree_Broadleaf.SM_Tree_Broadleaf';
const SHAPE_GRAMMAR = '/PCGPrimitives/Primitives/Grammar/ShapeGrammar_Spline';
const ROADS = '/PCGPrimitives/Grammar/DataAsset/Roads/SGD_Roads.SGD_Roads';
const BUILDINGS = '/PCGPrimitives/Grammar/DataAsset/Bldg_Demo/SGD_Bldg_Demo.SGD_Bldg_Demo';
const ROAD_MESHES = ['SM_Road_Curb', 'SM_Road_Lane', 'SM_Road_Sidewalk'];
const GENERATED = 'Generated. list_pcg_volumes shows the meshes and their scale.';
const NEEDS_PCG = (tool) => `${tool} needs the PCG plug-in: enable PCG in Edit > Plugins and restart the editor.`;
const POLL_LIMIT_MS = 60000;

// A project graph: trees fed from a source, and a spawner nothing feeds (PCG warns about it).
const warnedGraph = {
  path: '/Game/PCG/Warned', class: 'PCGGraph',
  nodes: [
    { title: 'Source', position: [0, 0] },
    { title: 'Trees', subgraph: SPAWN, position: [300, 0], params: { Assets: [TREE] } },
    { title: 'Lonely', subgraph: SPAWN, position: [300, 300], params: { Assets: [TREE] } },
  ],
  edges: [[0, 'Out', 1, 'In']],
};
const volume = (label, graph, extra = {}) => ({ class: 'PCGVolume', label, graph, scale: [50, 50, 5], ...extra });
const fixture = (actors, assets = []) => ({ assets: [...cities.assets, warnedGraph, ...assets], actors });

// Polls pcg_job_status until `reached` holds of a status, or until the status is no longer running,
// within a bound; the polls seen on the way.
async function pollUntilFinished(editor, jobId, reached = () => false) {
  const seen = [];
  const deadline = Date.now() + POLL_LIMIT_MS;
  for (;;) {
    const status = await editor.call('pcg_job_status', { job_id: jobId });
    seen.push(status);
    if (status.status !== 'running' || reached(status)) return seen;
    assert.ok(Date.now() < deadline, `${jobId} still running after ${POLL_LIMIT_MS} ms`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

let editor;
before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  editor = await startEditor(fixture([
    volume('PCG_City_A', CIRCULAR),
    volume('Empty_Vol', '/Game/PCG/Nothing.Nothing'),
    volume('Warned', '/Game/PCG/Warned.Warned', { generation_ticks: 60 }),
  ]));
});
after(async () => editor?.stop());

test('regenerate_pcg answers running, and the job runs to done with what the city generated', async () => {
  const started = await editor.call('regenerate_pcg', { volume: 'pcg_city_a' });
  assert.equal(started.isError, false);
  assert.deepEqual(started.regenerating, ['PCG_City_A']);
  assert.equal(started.status, 'running');
  assert.equal(started.job_id, 'PCG_City_A');
  assert.deepEqual(started.polling_policy, { wait_seconds: 5 });
  assert.equal(started.next, 'Generation runs in the background: pcg_job_status with this job_id says when it is done.');

  const seen = await pollUntilFinished(editor, 'PCG_City_A');
  const done = seen.at(-1);
  assert.equal(done.status, 'done', JSON.stringify(done));
  assert.equal(done.job_id, 'PCG_City_A');
  assert.equal(done.next, GENERATED);
  assert.equal(done.generating, false);
  assert.ok(done.generated_resources >= 2, JSON.stringify(done));
  assert.equal(done.graph, CIRCULAR);
  assert.equal(done.class, 'PCGVolume');
  assert.equal(done.size_x_m, 100);
  assert.ok(Array.isArray(done.params));
  assert.equal('pcg_warnings' in done, false);

  const listed = await editor.call('list_pcg_volumes', { params: false });
  const city = listed.volumes.find((entry) => entry.label === 'PCG_City_A');
  assert.equal('params' in city, false);
  assert.ok(city.generated.instances > 0);
  assert.deepEqual(city.generated.by_mesh.map((entry) => entry.mesh).sort(), ['SM_Debug_Cube', 'SM_Tree_Broadleaf']);
  assert.equal(listed.generating, 0);
});

test('a volume that generated nothing fails with the reason and the report, an unknown one with the resolver\'s reason', async () => {
  assert.equal((await editor.call('regenerate_pcg', { volume: 'Nothing' })).job_id, 'Empty_Vol');
  const failed = (await pollUntilFinished(editor, 'Empty_Vol')).at(-1);
  assert.equal(failed.status, 'failed');
  assert.equal(failed.reason, 'The volume finished generating and produced nothing.');
  assert.equal(failed.generated_resources, 0);
  assert.equal(failed.next, 'Generated nothing: check the graph and its parameters (list_pcg_volumes, describe_pcg_graph), then set_pcg_params.');
  assert.equal(failed.isError, false);

  const unknown = await editor.call('pcg_job_status', { job_id: 'Nowhere' });
  assert.deepEqual(unknown, {
    job_id: 'Nowhere', status: 'failed', reason: 'No PCG volume or graph named Nowhere (see list_pcg_volumes).', ok: true, isError: false,
  });
  const blank = await editor.call('pcg_job_status', { job_id: '  ' });
  assert.equal(blank.code, 'bad_args');

  const several = await editor.call('regenerate_pcg', {});
  assert.equal(several.code, 'not_found');
  assert.equal(several.message, 'This level has 3 PCG volumes: give volume (its label or graph name, see list_pcg_volumes).');
});

test('a warning logged while the job runs is in the finished job\'s pcg_warnings', async () => {
  await editor.call('regenerate_pcg', { volume: 'Warned' });
  const seen = await pollUntilFinished(editor, 'Warned');
  const done = seen.at(-1);
  assert.equal(done.status, 'done', JSON.stringify(done));
  assert.deepEqual(done.pcg_warnings, [{ node: 'Lonely', message: 'Missing Primary Input', count: 1 }]);
  assert.equal(done.diagnosis, 'PCG reported steps with no input data (pcg_warnings); the layers above still generated.');
});

test('ALL regenerates every volume in label order, and its job sums them', async () => {
  const started = await editor.call('regenerate_pcg', { volume: 'ALL' });
  assert.deepEqual(started.regenerating, ['Empty_Vol', 'PCG_City_A', 'Warned']);
  assert.equal(started.job_id, 'all');
  const done = (await pollUntilFinished(editor, 'ALL')).at(-1);
  assert.equal(done.status, 'done');
  assert.equal(done.job_id, 'ALL');
  assert.equal(done.next, GENERATED);
  assert.deepEqual(done.volumes.map((entry) => entry.label), ['Empty_Vol', 'PCG_City_A', 'Warned']);
  assert.equal(done.volumes.some((entry) => 'params' in entry), false);
  assert.equal(done.generated_resources, done.volumes.reduce((sum, entry) => sum + entry.generated_resources, 0));
});

test('an empty level: the job all fails, regenerating all starts nothing', async () => {
  const empty = await startEditor(fixture([]));
  try {
    const status = await empty.call('pcg_job_status', { job_id: 'all' });
    assert.deepEqual(status, {
      volumes: [], generating: false, generated_resources: 0, job_id: 'all', status: 'failed', next: 'This level has no PCG volume.', ok: true, isError: false,
    });
    const started = await empty.call('regenerate_pcg', { volume: 'all' });
    assert.deepEqual(started.regenerating, []);
    assert.equal(started.status, 'running');
    const none = await empty.call('regenerate_pcg', { volume: '' });
    assert.equal(none.message, 'This level has no PCG volume. Create one with build_pcg_city.');
  } finally {
    await empty.stop();
  }
});

test('a partitioned city runs while a partition still generates; the only volume needs no name', async () => {
  // The second cell generates only once the test lets it, so the polls meet the time between the two
  // cells' ends however slowly they come.
  const hold = mkdtempSync(join(tmpdir(), 'corvantis-e2e-cell-'));
  const release = join(hold, 'release');
  const parted = await startEditor(fixture([
    volume('Parted', CIRCULAR, { partitioned: true, generation_ticks: 2, partition_step_ticks: 0, partition_held_until: release }),
  ]));
  try {
    const started = await parted.call('regenerate_pcg', {});
    assert.deepEqual(started.regenerating, ['Parted']);
    // Between the two cells' ends the first cell's output is there while the job still runs.
    const between = (await pollUntilFinished(parted, 'Parted', (status) => status.generated_resources > 0)).at(-1);
    assert.deepEqual([between.status, between.generated_resources > 0], ['running', true], JSON.stringify(between));
    writeFileSync(release, '');
    const done = (await pollUntilFinished(parted, 'Parted')).at(-1);
    assert.equal(done.status, 'done');
    const listed = await parted.call('list_pcg_volumes', { meshes: false });
    assert.deepEqual(listed.volumes.map((entry) => entry.label), ['Parted', 'PCGPartitionActor_Parted_0', 'PCGPartitionActor_Parted_1']);
    assert.equal(listed.volumes[0].generated_resources, 0);
    assert.equal(done.generated_resources, listed.volumes[1].generated_resources + listed.volumes[2].generated_resources);
  } finally {
    await parted.stop();
    rmSync(hold, { recursive: true, force: true });
  }
});

test('with its grammars in the project a city generates their modules; a switched-off grammar node adds nothing, and a second run repeats the first', async () => {
  // Only roads: the building grammar's node is switched off.
  const streets = {
    path: '/Game/PCG/Streets', class: 'PCGGraph',
    nodes: [
      { title: 'Source', position: [0, 0] },
      { title: 'Roads', subgraph: SHAPE_GRAMMAR, position: [300, 0], params: { ShapeGrammarDefinition: ROADS } },
      { title: 'Buildings', subgraph: SHAPE_GRAMMAR, position: [300, 300], enabled: false, params: { ShapeGrammarDefinition: BUILDINGS } },
    ],
    edges: [[0, 'Out', 1, 'In'], [0, 'Out', 2, 'In']],
  };
  // The grammars load first: a graph's reference to a definition is taken only when the definition is there.
  const withGrammars = await startEditor({
    assets: [...grammars.assets, ...cities.assets, streets],
    actors: [volume('PCG_City_G', CIRCULAR), volume('Streets', '/Game/PCG/Streets.Streets')],
  });
  try {
    const generate = async () => {
      assert.deepEqual((await withGrammars.call('regenerate_pcg', { volume: 'ALL' })).regenerating, ['PCG_City_G', 'Streets']);
      const done = (await pollUntilFinished(withGrammars, 'ALL')).at(-1);
      assert.equal(done.status, 'done', JSON.stringify(done));
      const listed = await withGrammars.call('list_pcg_volumes', { params: false });
      return Object.fromEntries(listed.volumes.map((entry) => [entry.label, { resources: entry.generated_resources, generated: entry.generated }]));
    };
    const first = await generate();
    const meshesOf = (label) => first[label].generated.by_mesh.map((entry) => entry.mesh).sort();
    assert.deepEqual(meshesOf('PCG_City_G'), ['SM_Debug_Cube', 'SM_Demo_Wall', ...ROAD_MESHES, 'SM_Tree_Broadleaf']);
    assert.deepEqual(meshesOf('Streets'), ROAD_MESHES);
    assert.equal(first.Streets.resources, 3);
    assert.equal(first.Streets.generated.instances, first.Streets.generated.by_mesh.reduce((sum, entry) => sum + entry.instances, 0));
    assert.deepEqual(await generate(), first);
  } finally {
    await withGrammars.stop();
  }
});

test('without the PCG plug-in the PCG tools say so and get_city_setup still answers', async () => {
  const plain = await startEditor(fixture([volume('PCG_City_A', CIRCULAR)]), '', 'E2E', ['--no-pcg']);
  try {
    const calls = {
      list_pcg_graphs: {}, describe_pcg_graph: { graph: 'circular' }, list_pcg_volumes: {}, pcg_job_status: { job_id: 'all' }, regenerate_pcg: { volume: 'all' },
      set_pcg_params: { params: { Count: 1 } }, build_pcg_city: {},
    };
    for (const [tool, args] of Object.entries(calls)) {
      const answer = await plain.call(tool, args);
      assert.deepEqual(answer, { ok: false, code: 'unavailable', message: NEEDS_PCG(tool), isError: true }, tool);
    }
    const setup = await plain.call('get_city_setup');
    assert.equal(setup.ok, true);
  } finally {
    await plain.stop();
  }
});
