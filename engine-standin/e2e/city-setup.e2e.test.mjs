// get_city_setup through the official MCP client, against the stand-in editor host with a level of
// road splines and procedural city volumes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostBinary, startEditor } from './start-editor.mjs';

const spline = (label, tags, y, count = 1) => ({
  class: 'Actor', label, count, step: [0, 100, 0], location: [0, y, 0], tags,
  spline: { points: [[0, y, 0], [1000, y, 0]], linear: true },
});
const mesh = (path, size) => ({ path, class: 'StaticMesh', size });
const fixture = {
  assets: [
    mesh('/Game/Town/SM_Wall_01', [400, 20, 300]),
    mesh('/Game/Town/SM_Wall_02', [400, 20, 300]),
    mesh('/Game/Town/SM_Window_01', [400, 20, 300]),
    mesh('/Game/Town/SM_Door_01', [400, 20, 300]),
    mesh('/Game/Town/SM_Rail_01', [400, 200, 20]),
    mesh('/Game/Town/SM_Tree_Oak', [300, 300, 800]),
    mesh('/Game/Odds/SM_Zorp', [100, 100, 100]),
  ],
  actors: [
    spline('Av', ['CorvantisAvenue'], 0, 2),
    spline('St', ['CorvantisStreet'], 1000, 5),
    spline('Zone', ['CorvantisCityArea'], 5000),
    spline('Loose', [], 9000),
    { class: 'Actor', label: 'NoSpline', tags: ['CorvantisStreet'] },
    { class: 'PCGVolume', label: 'pcg_city_Old', graph: '/Game/PCG/Old/City.City', generating: true, scale: [25, 25, 5] },
    { class: 'PCGVolume', label: 'Forest', graph: '/Game/PCG/Forest.Forest' },
  ],
};
const NEXT = 'build_pcg_city takes this setup by itself: do not repeat the kit or road_splines. Missing kit or roads: the user prepares them in Window > Corvantis > City (or right-click a folder or a spline > Corvantis).';

let editor;
const writeSetup = (setup) => {
  mkdirSync(join(editor.project, 'Norwenthal'), { recursive: true });
  writeFileSync(join(editor.project, 'Norwenthal', 'CitySetup.json'), JSON.stringify(setup));
};
before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  editor = await startEditor(fixture);
});
after(async () => editor?.stop());

test('without a set-up file: the defaults, the marked roads and the named city', async () => {
  const { isError, ...summary } = await editor.call('get_city_setup');
  assert.equal(isError, false);
  assert.deepEqual(Object.keys(summary), ['setup', 'road_layout', 'cities', 'build_pcg_city_uses', 'next', 'ok']);
  assert.deepEqual(summary.setup, { kit: '', style: 'circular', size_m: 'auto' });
  assert.equal(summary.build_pcg_city_uses,
    "Epic's pieces (no active kit) and the user's road layout (2 avenues, 5 streets, their outline). use_setup: false ignores the setup.");
  const { roads, unmarked_splines: unmarked, ...counts } = summary.road_layout;
  assert.deepEqual(counts, { avenues: 2, streets: 5, area: true, tracks: 0, trails: 0, streams: 0, corridors: 0 });
  assert.equal(roads.length, 8);
  assert.deepEqual(roads[7], { label: 'Zone', kind: 'area', tag: 'CorvantisCityArea', length_m: 10, closed: false, points: 2, min_m: [0, 50], max_m: [10, 50] });
  assert.deepEqual(unmarked.map((road) => road.label), ['Loose']);
  assert.deepEqual(summary.cities, [{ label: 'pcg_city_Old', graph: '/Game/PCG/Old/City.City', generating: true, size_m: 50 }]);
  assert.equal(summary.next, NEXT);
  assert.equal(summary.ok, true);
});

test('an active kit: its part with the chosen purpose, or the load error when its profile is gone', async () => {
  const kit = await editor.call('classify_assets', { folder: '/Game/Town', kit: 'Town' });
  assert.equal(kit.ok, true);
  writeSetup({ kit: 'Town', purpose: 'nowhere', size_m: 500 });
  const summary = await editor.call('get_city_setup');
  assert.equal(summary.setup.kit, 'Town');
  assert.equal(summary.setup.size_m, 500);
  assert.equal(typeof summary.setup.purpose, 'string');
  assert.equal(summary.kit.purpose, summary.setup.purpose);
  assert.ok(summary.kit.layers && typeof summary.kit.placement_status === 'string');
  assert.ok(summary.build_pcg_city_uses.startsWith('the kit Town and '));

  const plain = await editor.call('get_city_setup', { kit: false });
  assert.equal('purpose' in plain.setup, false);
  assert.equal('kit' in plain, false);

  // The kit offers city first and station second (four facade pieces weigh more than one track).
  const roles = { SM_Wall_01: 'facade:wall', SM_Wall_02: 'facade:wall', SM_Window_01: 'facade:window', SM_Door_01: 'facade:door', SM_Rail_01: 'structure:track' };
  assert.equal((await editor.call('set_kit_roles', { kit: 'Town', roles })).ok, true);
  const chosen = [];
  for (const purpose of ['STATION', 'nowhere', '']) {
    writeSetup({ kit: 'Town', purpose });
    const { setup, kit: part } = await editor.call('get_city_setup');
    assert.deepEqual(part.purposes.map((offered) => offered.id).slice(0, 2), ['city', 'station']);
    assert.equal(part.purpose, setup.purpose);
    chosen.push(setup.purpose);
  }
  assert.deepEqual(chosen, ['station', 'city', 'city']);
  assert.equal((await editor.call('classify_assets', { folder: '/Game/Odds', kit: 'Odds' })).ok, true);
  writeSetup({ kit: 'Odds', purpose: 'station' });
  const odds = await editor.call('get_city_setup');
  assert.deepEqual(odds.kit.purposes, []);
  assert.equal(odds.setup.purpose, 'city');
  assert.equal(odds.kit.purpose, 'city');

  writeSetup({ kit: 'Town' });
  rmSync(join(editor.project, 'Norwenthal', 'Kits', 'Town.json'));
  const gone = await editor.call('get_city_setup');
  assert.equal(gone.kit_error, 'No kit profile named Town: classify_assets with its folder makes one.');
  assert.equal('kit' in gone, false);
  assert.ok(gone.build_pcg_city_uses.startsWith('the kit Town and '));
});

test('counts stay exact past the capped lists; unmarked splines alone leave the graph its own roads', async () => {
  const many = await startEditor({ actors: [spline('Trail', ['CorvantisTrail'], 0, 250), spline('Plain', [], 50000, 40)] });
  try {
    const { road_layout: layout, build_pcg_city_uses: uses } = await many.call('get_city_setup');
    assert.equal(layout.trails, 250);
    assert.equal(layout.roads.length, 200);
    assert.equal(layout.unmarked_splines.length, 30);
    assert.equal(uses, "Epic's pieces (no active kit) and the graph's own roads (no marked splines). use_setup: false ignores the setup.");
  } finally {
    await many.stop();
  }
});

test('an editor without the PCG plug-in still answers, with no cities', async () => {
  const plain = await startEditor(fixture, '', 'E2E', ['--no-pcg']);
  try {
    const { isError, ...summary } = await plain.call('get_city_setup');
    assert.equal(isError, false);
    assert.equal(summary.ok, true);
    assert.deepEqual(summary.cities, []);
    assert.equal(summary.road_layout.avenues, 2);
  } finally {
    await plain.stop();
  }
});
