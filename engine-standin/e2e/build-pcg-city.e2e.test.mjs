// build_pcg_city through the official MCP client, against the stand-in editor host with the PCG
// Primitives city fixture: what the build takes from the city set-up, how it sizes, places and reuses
// the city volume, and what it answers. The host's generation is its own simulation: these tests hold
// what the plug-in rewrites and reports, not what the engine's content would generate.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostBinary, root, startEditor } from './start-editor.mjs';

const cities = JSON.parse(readFileSync(join(root, 'engine-standin/tests/fixtures/pcg-primitives-cities.json'), 'utf8'));
const CIRCULAR = '/PCGPrimitives/Examples/City/City_Circular_1km_2_arteries_NoAssetLibrary.City_Circular_1km_2_arteries_NoAssetLibrary';
const MEDIEVAL = '/PCGPrimitives/Examples/City/City_European_Medieval_1km_2_arteries.City_European_Medieval_1km_2_arteries';
const CIRCULAR_LABEL = 'PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary';
const MODELS = "none: Epic's own pieces. For the user's models pass assets_folder, assets_folders or kit.";
const RUNNING_NEXT = 'Generation runs in the background: pcg_job_status with this job_id says when it is done. Do not build it again meanwhile.';
const NOT_GENERATED = 'Not generated yet: call regenerate_pcg.';
const SETUP_NOTE = "Taken from the Corvantis panel's setup (the call did not say otherwise); use_setup: false ignores it.";
const reusedNote = (label) =>
  `The city already in the level (${label}) was resized, moved and regenerated in place; no second city was made. For a second city pass new: true or another centre.`;
const POLL_LIMIT_MS = 60000;

// The circular city with the road width parameters a caller may set.
const paramCity = {
  ...cities.assets.find((asset) => asset.path === CIRCULAR.split('.')[0]),
  path: '/Game/PCG/ParamCity',
  parameters: [
    { name: 'ArteryRoadWidth', type: 6, value: 1000 },
    { name: 'CollectorRoadWidth', type: 6, value: 800 },
  ],
};
// Linear: the spline's box is the box of its points.
const spline = (label, tags, points, closed = false) => ({ class: 'Actor', label, tags, location: points[0], spline: { points, closed, linear: true } });
const avenue = spline('Main', ['CorvantisAvenue'], [[-20000, 0, 300], [30000, 0, 100]]);
const street = spline('Side', ['CorvantisStreet'], [[0, -10000, 200], [0, 10000, 200]]);
const outline = spline('Zone', ['CorvantisCityArea'], [[-40000, -30000, 50], [40000, -30000, 50], [40000, 50000, 50], [-40000, 50000, 50]], true);
const fixture = (actors) => ({ assets: [...cities.assets, paramCity], actors });

function writeSetup(project, setup) {
  mkdirSync(join(project, 'Norwenthal'), { recursive: true });
  writeFileSync(join(project, 'Norwenthal', 'CitySetup.json'), JSON.stringify(setup));
}
const clearSetup = (project) => rmSync(join(project, 'Norwenthal', 'CitySetup.json'), { force: true });

async function pollUntilFinished(editor, jobId) {
  const deadline = Date.now() + POLL_LIMIT_MS;
  for (;;) {
    const status = await editor.call('pcg_job_status', { job_id: jobId });
    if (status.status !== 'running') return status;
    assert.ok(Date.now() < deadline, `${jobId} still running after ${POLL_LIMIT_MS} ms`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

// The volumes of the level by label, with their location in centimetres.
async function volumes(editor) {
  const found = await editor.call('find_actors', { class_name: 'PCGVolume' });
  return found.actors.map((actor) => ({ label: actor.label, location: [actor.location.x, actor.location.y, actor.location.z] }));
}

let editor;
before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  editor = await startEditor(fixture([]));
});
after(async () => editor?.stop());

test('an empty call builds the circular city at the origin, then the same call reuses it in place, and new spawns a second one', async () => {
  const { isError, ...built } = await editor.call('build_pcg_city', {});
  assert.equal(isError, false, JSON.stringify(built));
  assert.deepEqual(Object.keys(built), [
    'label', 'class', 'graph', 'generating', 'generated_resources', 'size_x_m', 'size_y_m', 'params', 'size_m', 'reused', 'status', 'job_id',
    'polling_policy', 'models', 'applied', 'rejected', 'next', 'ok',
  ]);
  assert.equal(built.label, CIRCULAR_LABEL);
  assert.equal(built.class, 'PCGVolume');
  assert.equal(built.graph, CIRCULAR, 'the source graph itself, no copy');
  assert.deepEqual([built.size_x_m, built.size_y_m, built.size_m], [1000, 1000, 1000]);
  assert.equal(built.reused, false);
  assert.deepEqual([built.status, built.job_id, built.polling_policy], ['running', CIRCULAR_LABEL, { wait_seconds: 5 }]);
  assert.equal(built.models, MODELS);
  assert.deepEqual([built.applied, built.rejected], [[], []]);
  assert.equal(built.next, RUNNING_NEXT);
  assert.deepEqual(await volumes(editor), [{ label: CIRCULAR_LABEL, location: [0, 0, 0] }]);

  const done = await pollUntilFinished(editor, CIRCULAR_LABEL);
  assert.equal(done.status, 'done', JSON.stringify(done));

  const again = await editor.call('build_pcg_city', {});
  assert.equal(again.reused, true);
  assert.equal(again.label, CIRCULAR_LABEL);
  assert.equal(again.reused_note, reusedNote(CIRCULAR_LABEL));
  assert.deepEqual(Object.keys(again).slice(9, 12), ['reused', 'reused_note', 'status']);
  assert.equal((await volumes(editor)).length, 1);

  const second = await editor.call('build_pcg_city', { new: true, label: 'Second' });
  assert.equal(second.reused, false);
  assert.deepEqual((await volumes(editor)).map((volume) => volume.label).sort(), [CIRCULAR_LABEL, 'Second']);
  await pollUntilFinished(editor, 'Second');
  await pollUntilFinished(editor, CIRCULAR_LABEL);
});

test('size and height are clamped, a city copy passed as graph is ignored, and generate false generates nothing', async () => {
  const sizes = [[0, 50], [-5, 50], [30, 50], [25000, 20000], [700, 700]];
  for (const [asked, built] of sizes) {
    const answer = await editor.call('build_pcg_city', { size_m: asked, label: 'Sized', x: 500000, generate: false });
    assert.equal(answer.size_m, built, `size_m ${asked}`);
    assert.equal(answer.size_x_m, built, `size_m ${asked}`);
  }
  const quiet = await editor.call('build_pcg_city', { label: 'Sized', x: 500000, generate: false });
  assert.equal(quiet.next, NOT_GENERATED);
  for (const key of ['status', 'job_id', 'polling_policy']) assert.equal(key in quiet, false, key);
  assert.equal(quiet.generating, false);
  assert.equal((await editor.call('pcg_job_status', { job_id: 'Sized' })).status, 'failed', 'nothing was generated');

  const copy = '/Game/Norwenthal/Cities/Old/City_Circular_1km_2_arteries_NoAssetLibrary_Kit';
  const ignored = await editor.call('build_pcg_city', { graph: copy, style: 'medieval', label: 'Noted', x: 900000, generate: false });
  assert.equal(ignored.graph, MEDIEVAL);
  assert.equal(ignored.graph_note, `graph ${copy} ignored: it is a city copy Norwenthal made; every build makes its own from style, with kit or assets_folder.`);
});

test('the caller\'s road width parameter wins over avenue_width_m; the other width is written from street_width_m', async () => {
  const built = await editor.call('build_pcg_city', {
    graph: 'ParamCity', label: 'Widths', x: -500000, generate: false, avenue_width_m: 30, street_width_m: 15, params: { ArteryRoadWidth: 2000, Nope: 1 },
  });
  assert.equal(built.ok, true, JSON.stringify(built));
  assert.deepEqual(built.applied, ['ArteryRoadWidth', 'CollectorRoadWidth']);
  assert.deepEqual(built.rejected.map((entry) => entry.name), ['Nope']);
  const values = Object.fromEntries(built.params.map((param) => [param.name, Number(param.value)]));
  assert.deepEqual(values, { ArteryRoadWidth: 2000, CollectorRoadWidth: 1500 });
});

test('buildings_scale is read in any case; any other word is refused before anything is deleted', async () => {
  assert.equal((await editor.call('build_pcg_city', { buildings_scale: ' FIT ', label: 'Scaled', x: 700000, generate: false })).ok, true);
  const refused = await editor.call('build_pcg_city', { buildings_scale: 'Huge', label: 'Scaled', x: 700000 });
  assert.deepEqual(refused, { ok: false, code: 'bad_args', message: 'buildings_scale must be fit or real (got huge).', isError: true });
});

test('the set-up fills what the call leaves out, and a field present in the call keeps that part of the set-up out', async () => {
  const setupEditor = await startEditor(fixture([]));
  try {
    writeSetup(setupEditor.project, { style: 'medieval', size_m: 700 });
    const taken = await setupEditor.call('build_pcg_city', { label: 'FromSetup', generate: false });
    assert.equal(taken.graph, MEDIEVAL);
    assert.equal(taken.size_m, 700);
    assert.deepEqual(taken.from_setup, { style: 'medieval', size_m: 700, note: SETUP_NOTE });
    assert.deepEqual(Object.keys(taken).slice(-7, -5), ['from_setup', 'models']);

    const cases = [
      { args: { graph: '' }, graph: CIRCULAR, fromSetup: { size_m: 700, note: SETUP_NOTE } },
      { args: { style: '' }, graph: CIRCULAR, fromSetup: { size_m: 700, note: SETUP_NOTE } },
      { args: { size_m: 'x' }, graph: MEDIEVAL, fromSetup: { style: 'medieval', note: SETUP_NOTE } },
      { args: { use_setup: false }, graph: CIRCULAR, fromSetup: undefined },
    ];
    for (const { args, graph, fromSetup } of cases) {
      const answer = await setupEditor.call('build_pcg_city', { label: 'Case', x: 300000, generate: false, ...args });
      assert.equal(answer.graph, graph, JSON.stringify(args));
      assert.deepEqual(answer.from_setup, fromSetup, JSON.stringify(args));
    }
    // The set-up's kit is taken unless the call names folders or a kit, whatever their value.
    writeSetup(setupEditor.project, { kit: 'Town Kit' });
    assert.deepEqual(await setupEditor.call('build_pcg_city', { label: 'Case', x: 300000 }), {
      ok: false, code: 'not_found', message: 'No kit profile named Town_Kit: classify_assets with its folder makes one.', isError: true,
    });
    for (const given of [{ assets_folder: '' }, { assets_folders: [] }, { kit: '' }]) {
      const answer = await setupEditor.call('build_pcg_city', { label: 'Case', x: 300000, generate: false, ...given });
      assert.equal(answer.ok, true, JSON.stringify(given));
      assert.equal(answer.models, MODELS, JSON.stringify(given));
      assert.equal('from_setup' in answer, false, JSON.stringify(given));
    }
    clearSetup(setupEditor.project);
    const none = await setupEditor.call('build_pcg_city', { label: 'Case', x: 300000, generate: false });
    assert.equal('from_setup' in none, false);
  } finally {
    await setupEditor.stop();
  }
});

test('road splines: the city is centred on them and sized to their span plus 100 m, the outline wins, and old road copies go', async () => {
  const roads = await startEditor(fixture([avenue, street]));
  try {
    writeSetup(roads.project, { kit: '', style: '' });
    const built = await roads.call('build_pcg_city', { generate: false });
    assert.equal(built.ok, true, JSON.stringify(built));
    assert.deepEqual(built.from_setup, { roads: '1 avenues, 1 streets', note: SETUP_NOTE });
    assert.match(built.graph, /^\/Game\/Norwenthal\/Cities\/PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary\/City_Circular_1km_2_arteries_NoAssetLibrary_Roads/);
    // The avenue spans 500 m along X, the street 200 m along Y: 500 m + 100 m, centred between them.
    assert.equal(built.size_m, 600);
    assert.deepEqual(await volumes(roads), [{ label: CIRCULAR_LABEL, location: [5000, 0, 100] }]);
    assert.equal(built.roads.streets_drawn, true);
    assert.deepEqual(built.road_splines_found.map((found) => [found.label, found.kind, found.tag]), [
      ['Main', 'avenue', 'CorvantisAvenue'],
      ['Side', 'street', 'CorvantisStreet'],
    ]);
    assert.deepEqual(Object.keys(built).slice(-8, -5), ['models', 'roads', 'road_splines_found']);

    // x alone: the centre is (x, 0), the size still from the splines.
    const atX = await roads.call('build_pcg_city', { x: 777, generate: false, new: true, label: 'AtX' });
    assert.equal(atX.size_m, 600);
    assert.deepEqual((await volumes(roads)).find((volume) => volume.label === 'AtX').location, [777, 0, 100]);

    // The volume runs the second copy now: the first is unused, but a refused call keeps it.
    const rebuilt = await roads.call('build_pcg_city', { generate: false });
    assert.equal(rebuilt.reused, true);
    assert.equal('old_copies_deleted' in rebuilt, false);
    assert.notEqual(rebuilt.graph, built.graph);
    const refused = await roads.call('build_pcg_city', { buildings_scale: 'huge' });
    assert.equal(refused.code, 'bad_args');
    const listed = async () => (await roads.call('list_pcg_graphs', { filter: 'Norwenthal/Cities/PCG_City' })).graphs.map((graph) => graph.path).sort();
    assert.deepEqual(await listed(), [built.graph, rebuilt.graph].sort(), 'the refused call deleted nothing');
    const third = await roads.call('build_pcg_city', { generate: false });
    assert.equal(third.old_copies_deleted, 1);
    // The first copy went, and its free name was taken by the third.
    assert.deepEqual(await listed(), [rebuilt.graph, third.graph].sort());
    assert.equal(third.graph, built.graph);

    writeSetup(roads.project, {});
    const kept = await roads.call('build_pcg_city', { road_splines: false, label: 'NoRoads', x: 600000, generate: false });
    assert.equal(kept.graph, CIRCULAR);
    assert.equal('from_setup' in kept, false);
    assert.equal('roads' in kept, false);
  } finally {
    await roads.stop();
  }

  const zoned = await startEditor(fixture([avenue, outline]));
  try {
    const built = await zoned.call('build_pcg_city', { road_splines: true, generate: false });
    // The outline spans 800 m by 800 m around (0, 10000): the size is 800 m + 100 m.
    assert.equal(built.size_m, 900);
    assert.deepEqual(await volumes(zoned), [{ label: CIRCULAR_LABEL, location: [0, 10000, 50] }]);
    assert.equal(built.roads.streets_drawn, false);
  } finally {
    await zoned.stop();
  }

  const onlyOutline = await startEditor(fixture([outline]));
  try {
    const refused = await onlyOutline.call('build_pcg_city', { road_splines: true });
    assert.deepEqual(refused, {
      ok: false, code: 'no_road_splines', isError: true,
      message:
        'road_splines: no Spline actor in the level has the tag CorvantisAvenue, CorvantisRoad or CorvantisStreet. The user draws Splines and adds the tag (Details > Actor > Tags), or add_road_spline draws them from points; list_road_splines shows what there is.',
    });
    assert.deepEqual(await volumes(onlyOutline), []);
  } finally {
    await onlyOutline.stop();
  }
});

const mesh = (path, size) => ({ path, class: 'StaticMesh', size, pivot: 'bottom' });
const kitMeshes = [
  mesh('/Game/Woods/SM_Tree_Oak', [200, 200, 800]),
  mesh('/Game/Bushes/SM_Bush', [100, 100, 100]),
  mesh('/Game/Facades/SM_Wall_A', [400, 20, 300]),
  mesh('/Game/Facades/SM_Window_A', [400, 20, 300]),
  mesh('/Game/Blocks/SM_Wall_B', [400, 20, 300]),
  mesh('/Game/Blocks/SM_House', [1200, 1000, 900]),
];
const GRAMMAR_SUFFIX_EPIC = " The buildings use Epic's facades; the other layers use the kit.";
const GRAMMAR_SUFFIX_WHOLE = " The kit's whole buildings are placed instead; the other layers use the kit.";

async function makeKit(editor, kit, folder, roles) {
  assert.equal((await editor.call('classify_assets', { folder, kit })).ok, true, kit);
  const set = await editor.call('set_kit_roles', { kit, roles });
  assert.equal(set.ok, true, JSON.stringify(set));
  assert.deepEqual(set.rejected ?? [], [], kit);
}

test('a kit build makes a new copy each time and the third deletes the first; its job runs to done; a road-only rebuild leaves a record without a kit', async () => {
  const kits = await startEditor({ assets: [...cities.assets, ...kitMeshes], actors: [avenue] });
  try {
    await makeKit(kits, 'Woods', '/Game/Woods', { SM_Tree_Oak: 'tree' });
    const cityCopies = async () => (await kits.call('list_pcg_graphs', { filter: 'Norwenthal/Cities' })).graphs.map((graph) => graph.path).sort();

    const first = await kits.call('build_pcg_city', { kit: 'Woods' });
    assert.equal(first.ok, true, JSON.stringify(first));
    assert.equal(first.reused, false);
    assert.match(first.graph, /\/Game\/Norwenthal\/Cities\/PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary\/City_Circular_1km_2_arteries_NoAssetLibrary_Kit/);
    const models = first.models;
    assert.deepEqual(Object.keys(models).slice(0, 4), ['graph', 'kit_name', 'layers', 'used']);
    assert.deepEqual(Object.keys(models).slice(-3), ['kit', 'buildings_scale', 'placement']);
    assert.equal(models.graph, first.graph);
    assert.equal(models.kit_name, 'Woods');
    assert.equal(models.kit, 'trees_only');
    assert.equal(models.buildings_scale, 'real');
    assert.equal(typeof models.placement, 'string');
    assert.equal('grammar' in models || 'grammar_error' in models, false, 'a trees-only kit asks for no grammar');
    // The city graph's copy and the nested graphs copied with it to take the kit.
    const firstCopies = await cityCopies();
    assert.ok(firstCopies.includes(first.graph));
    const done = await pollUntilFinished(kits, first.job_id);
    assert.equal(done.status, 'done', JSON.stringify(done));

    const second = await kits.call('build_pcg_city', { kit: 'Woods', generate: false });
    assert.equal(second.reused, true);
    assert.notEqual(second.graph, first.graph);
    assert.equal('old_copies_deleted' in second, false);
    const third = await kits.call('build_pcg_city', { kit: 'Woods', buildings_scale: 'fit', generate: false });
    assert.equal(third.old_copies_deleted, firstCopies.length);
    assert.equal(third.models.buildings_scale, 'fit');
    assert.equal((await cityCopies()).length, 2 * firstCopies.length);

    // The level's tagged avenue counts as prepared: every build here follows it. The same city again
    // without the kit makes a road-only copy, and its folder's record names no kit any more (and, as
    // every record, the label whose folder it is).
    assert.deepEqual(third.from_setup, { roads: '1 avenues, 0 streets', note: SETUP_NOTE });
    const roads = await kits.call('build_pcg_city', { generate: false });
    assert.equal(roads.reused, true, JSON.stringify(roads));
    assert.match(roads.graph, /_Roads/);
    assert.equal(roads.models, MODELS);
    const record = JSON.parse(
      readFileSync(join(kits.project, 'Saved', 'Norwenthal', 'Cities', 'PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary.json'), 'utf8'));
    assert.deepEqual(record, { __kit: '', __dress_after: '0', __label: 'PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary' });
  } finally {
    await kits.stop();
  }
});

test('a kit that fills no city layer is refused before any copy; a modular kit whose grammar fails is built with the grammar_error', async () => {
  const kits = await startEditor({ assets: [...cities.assets, ...kitMeshes], actors: [] });
  try {
    await makeKit(kits, 'Bushes', '/Game/Bushes', { SM_Bush: 'nature:bush' });
    const refused = await kits.call('build_pcg_city', { kit: 'Bushes' });
    assert.deepEqual(refused, {
      ok: false, code: 'bad_args', isError: true,
      message: 'Those folders have nothing a city layer can use (see classify_assets; set_kit_roles gives meshes a role).',
    });
    assert.deepEqual((await kits.call('list_pcg_graphs', { filter: 'Norwenthal' })).graphs, []);
    assert.deepEqual(await volumes(kits), []);

    // The project has no PCG Primitives grammar classes: the building grammar cannot be made.
    await makeKit(kits, 'Facades', '/Game/Facades', { SM_Wall_A: 'facade_module:wall', SM_Window_A: 'facade_module:window' });
    const modular = await kits.call('build_pcg_city', { kit: 'Facades', label: 'Modular', x: 400000, generate: false });
    assert.equal(modular.ok, true, JSON.stringify(modular));
    assert.equal(modular.models.kit, 'modular');
    assert.ok(modular.models.grammar_error.endsWith(GRAMMAR_SUFFIX_EPIC), modular.models.grammar_error);
    assert.equal('grammar' in modular.models, false);

    await makeKit(kits, 'Blocks', '/Game/Blocks', { SM_Wall_B: 'facade_module:wall', SM_House: 'building' });
    const mixed = await kits.call('build_pcg_city', { assets_folder: '/Game/Blocks', kit: 'Blocks', label: 'Mixed', x: -400000, generate: false });
    assert.equal(mixed.ok, true, JSON.stringify(mixed));
    assert.equal(mixed.models.kit, 'mixed');
    assert.ok(mixed.models.grammar_error.endsWith(GRAMMAR_SUFFIX_WHOLE), mixed.models.grammar_error);
  } finally {
    await kits.stop();
  }
});
