// The level tools through the official MCP client, against the stand-in editor host with a fixture level.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { hostBinary, startEditor } from './standin-editor.mjs';

const NOT_FOUND = 'No actor matched that label (or nothing is selected).';

const xyz = (x, y, z) => ({ x, y, z });
const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-6, `${what}: ${actual} vs ${expected}`);
const sameAngle = (actual, expected, what) => near(((actual - expected) % 360 + 540) % 360 - 180, 0, what);

let editor;
before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  editor = await startEditor();
});
after(async () => editor?.stop());

test('the name-or-label walk takes the first Lamp, the batch index the last', async () => {
  const first = await editor.call('get_actor_transform', { actor: 'LAMP' });
  assert.equal(first.label, 'Lamp');
  const moved = await editor.call('set_transforms', { items: [{ actor: 'LAMP', z: 77 }] });
  assert.deepEqual(moved, { updated: 1, failed: 0, ok: true, isError: false });
  const lamps = await editor.call('find_actors', { name_contains: 'lamp' });
  assert.deepEqual(lamps.actors.map((a) => [a.label, a.location.z]), [['Lamp', 0], ['lamp', 77]]);
});

test('single-actor tools: the selection, moves and cameras', async () => {
  // The fixture selects two actors: an empty "actor" settles nothing.
  const two = await editor.call('translate_actor', { dx: 10 });
  assert.deepEqual(two, { ok: false, code: 'not_found', message: NOT_FOUND, isError: true });

  const up = await editor.call('translate_actor', { actor: 'Crate', dz: 100 });
  assert.deepEqual(up.location, xyz(-500, 300, 100));
  assert.deepEqual(up.delta, xyz(0, 0, 100));

  assert.equal((await editor.call('delete_actors', { actors: ['Sel_0', 'Sel_1'] })).deleted, 2);
  assert.equal((await editor.call('get_selection')).count, 0);
  const plain = await editor.call('create_camera');
  assert.equal(plain.label, 'CorvantisCam');
  assert.deepEqual(plain.location, xyz(0, 0, 160));
  near(plain.rotation.y, -10, 'pitch');

  const copy = await editor.call('duplicate_actor', { actor: 'Target' });
  assert.equal(copy.source.label, 'Target');
  assert.equal(copy.label, copy.duplicate.label);
  assert.notEqual(copy.duplicate.id, copy.source.id);
  const selection = await editor.call('get_selection');
  assert.deepEqual(selection.actors.map((a) => a.id), [copy.duplicate.id]);
  await editor.call('set_transforms', { items: [{ actor: copy.duplicate.id, x: 1000, y: 0, z: 0 }] });
  const aimed = await editor.call('create_camera', { name: 'Shot', eye_z: 160 });
  assert.deepEqual(aimed.location, xyz(600, 0, 160));
  near(aimed.rotation.y, (-Math.atan2(160, 400) * 180) / Math.PI, 'pitch towards the target');
  near(aimed.rotation.z, 0, 'yaw');

  const hidden = await editor.call('set_actor_visibility', { actor: 'Crate', visible: false });
  assert.equal(hidden.hidden, true);
  assert.equal((await editor.call('set_actor_visibility', { actor: 'Crate' })).hidden, false);
  assert.equal((await editor.call('focus_actor', { actor: 'Platform' })).label, 'Platform');

  const summary = await editor.call('get_level_summary');
  assert.equal(summary.map, 'CorvantisTestLevel');
  assert.equal(summary.selection.count, 1);
  const ping = await editor.call('ping_editor');
  assert.deepEqual(ping, { engine: '5.8.0-0+++UE5+Release-5.8', project: 'LevelTest', map: 'CorvantisTestLevel', editor: true, ok: true, isError: false });
});

test('spawn_actors: grid order, labels, refusals and partial results', async () => {
  const grid = await editor.call('spawn_actors', { items: [{ asset: 'SM_Rock', count_x: 3, count_y: 2, step_x: 100, step_y: 200, y: 5000 }] });
  assert.equal(grid.state, 'completed');
  assert.deepEqual(grid.sample, ['SM_Rock_001', 'SM_Rock_002', 'SM_Rock_003', 'SM_Rock_004', 'SM_Rock_005']);
  const placed = await editor.call('find_actors', { name_contains: 'SM_Rock_0' });
  assert.deepEqual(placed.actors.map((a) => [a.id, a.location.x, a.location.y]),
    grid.ids.map((id, i) => [id, [0, 100, 200][i % 3], 5000 + 200 * Math.floor(i / 3)]));

  const labels = await editor.call('spawn_actors', { items: [
    { asset: 'SM_Rock', label: 'Tree', count_x: 3, y: 6000 },
    { asset: 'SM_Rock', label: 'Gate', y: 6500 },
    { asset: 'SM_Rock', label: 'Gate', y: 6500, x: 300 },
  ] });
  assert.deepEqual(labels.sample, ['Tree_001', 'Tree_003', 'Tree_004', 'Gate', 'Gate_001']);

  const tooMany = await editor.call('spawn_actors', { items: [{ asset: 'SM_Rock', count_x: 5000 }, { asset: 'SM_Rock', count_x: 5000 }] });
  assert.deepEqual(tooMany, { ok: false, code: 'too_many', message: 'This call would create 2000 actors; the limit is 1000 per call. Split it into smaller calls.', isError: true });

  const partial = await editor.call('spawn_actors', { items: [{ asset: '/Game/Nope' }, { asset: 'SM_Rock', x: 7000 }] });
  assert.equal(partial.isError, true); // "partial" is reported to the client as an error, with the full result
  assert.equal(partial.ok, true);
  assert.equal(partial.state, 'partial');
  assert.equal(partial.created, 1);
  assert.equal(partial.failed, 1);
  assert.deepEqual(partial.errors, [{ item: 0, message: 'asset not found: /Game/Nope.Nope' }]);
});

// The engine's generator written from its definition: state × 196314165 + 907633515 (mod 2^32),
// the fraction from the state's top 23 bits; single-precision steps rounded with Math.fround.
function referenceStream(seed) {
  let state = seed >>> 0;
  const view = new DataView(new ArrayBuffer(4));
  return () => {
    state = (Math.imul(state, 196314165) + 907633515) >>> 0;
    view.setUint32(0, 0x3f800000 | (state >>> 9));
    return view.getFloat32(0) - 1;
  };
}

test('spawn_actors: a seed gives the layout of the engine generator, and yaw snaps', async () => {
  const f = Math.fround;
  const assets = ['SM_Rock', '/Game/Shapes/SM_CubeBottom', 'Kits/City/Props/SM_Bin'];
  const item = { assets, count_x: 4, count_y: 3, step_x: 300, step_y: 300, x: 20000, jitter: 25.3, yaw: 5, yaw_snap: 90, random_yaw: true, scale_min: 1.2, scale_max: 0.8, seed: 77, folder: 'Seeded' };
  const result = await editor.call('spawn_actors', { items: [item] });
  const records = (await editor.call('find_actors', { folder: 'Seeded', limit: 100 })).actors;
  assert.deepEqual(records.map((r) => r.id), result.ids);
  const draw = referenceStream(77);
  const h = f(25.3);
  records.forEach((record, i) => {
    const [row, column] = [Math.floor(i / 4), i % 4];
    const pick = Math.trunc(f(draw() * 3));
    const x = 20000 + column * 300 + f(-h + f(f(draw() * 2) * h));
    const y = row * 300 + f(-h + f(f(draw() * 2) * h));
    draw(); // scale
    const yaw = 5 + Math.floor(f(draw() * 4)) * 90;
    assert.ok(record.label.startsWith(['SM_Rock', 'SM_CubeBottom', 'SM_Bin'][pick]), `${i}: ${record.label}`);
    near(record.location.x, x, `x ${i}`);
    near(record.location.y, y, `y ${i}`);
    sameAngle(record.rotation.z, yaw, `yaw ${i}`);
  });
  const again = await editor.call('spawn_actors', { items: [{ ...item, folder: 'Again' }] });
  const second = (await editor.call('find_actors', { folder: 'Again', limit: 100 })).actors;
  assert.equal(again.created, 12);
  assert.deepEqual(second.map((r) => [r.location, r.rotation]), records.map((r) => [r.location, r.rotation]));
});

test('set_transforms sets, then adds', async () => {
  const before = await editor.call('get_actor_transform', { actor: 'Platform' });
  const result = await editor.call('set_transforms', { items: [{ actor: 'platform', x: 100, dx: 10, yaw: 0, dyaw: 90 }, { actor: 'Nobody' }] });
  assert.deepEqual(result, { updated: 1, failed: 1, errors: [{ item: 1, message: 'no actor matched Nobody' }], ok: true, isError: false });
  const after = await editor.call('get_actor_transform', { actor: 'Platform' });
  assert.deepEqual(after.location, xyz(110, before.location.y, before.location.z));
  near(after.rotation.z, 90, 'yaw');
});

test('list_assets and describe_asset', async () => {
  const relative = await editor.call('list_assets', { path: 'Props' });
  assert.equal(relative.path, '/Game/Kits/City/Props');
  assert.deepEqual(relative.assets.map((a) => a.name), ['SM_Bench', 'SM_Bin', 'SM_Unplaceable']);
  const absolute = await editor.call('list_assets', { path: '/Game/Props' });
  assert.deepEqual([absolute.code, absolute.path, absolute.candidates], ['not_found', '/Game/Props', ['/Game/Kits/City/Props']]);
  const ambiguous = await editor.call('list_assets', { path: 'Decor' });
  assert.equal(ambiguous.code, 'ambiguous_path');
  assert.equal(ambiguous.message, 'Multiple content folders match. Ask which candidate to use.');
  assert.deepEqual(ambiguous.candidates, ['/Game/Kits/City/Decor', '/Game/Kits/Park/Decor', '/KitPlugin/Decor']);
  assert.equal((await editor.call('list_assets', { path: 'Props\\Chairs\\' })).path, '/Game/Props/Chairs');
  assert.deepEqual(await editor.call('list_assets', { path: '/Game/Empty' }), { path: '/Game/Empty', total: 0, count: 0, has_more: false, assets: [], ok: true, isError: false });
  const classes = async (type) => [...new Set((await editor.call('list_assets', { type, limit: 500 })).assets.map((a) => a.class))].sort();
  assert.deepEqual(await classes('mesh'), ['StaticMesh']);
  assert.deepEqual(await classes('material'), ['Material', 'MaterialInstanceConstant']);
  assert.deepEqual(await classes('BLUEPRINT'), ['Blueprint']);
  assert.deepEqual(await classes('meshes'), []);
  assert.deepEqual(await classes('ObjectRedirector'), []);
  const page = await editor.call('list_assets', { limit: 0 });
  assert.equal(page.count, 1);

  assert.deepEqual(await editor.call('describe_asset', { asset: 'SM_Rock' }), {
    asset: '/Game/SM_Rock.SM_Rock', name: 'SM_Rock', class: 'StaticMesh', placeable: true, size_known: true,
    size_cm: xyz(100, 100, 100), pivot_to_bottom_cm: 50, ok: true, isError: false,
  });
  assert.equal((await editor.call('describe_asset', { asset: '/Game/Shapes/SM_CubeBottom' })).pivot_to_bottom_cm, 0);
  const material = await editor.call('describe_asset', { asset: '/Game/Materials/M_Stone' });
  assert.deepEqual([material.placeable, material.size_known, 'size_cm' in material], [false, false, false]);
});

test('get_ground_heights', async () => {
  const result = await editor.call('get_ground_heights', { points: [{ x: 0, y: 0 }, { x: 3 }, { x: 90000, y: 0 }] });
  assert.deepEqual(result, { count: 2, hits: 1, points: [{ x: 0, y: 0, hit: true, z: 0 }, { x: 90000, y: 0, hit: false }], ok: true, isError: false });
});

test('delete_actors counts misses and keeps ten errors', async () => {
  const ghost = await editor.call('delete_actors', { actors: ['Ghost'] });
  assert.deepEqual(ghost, { ok: false, code: 'not_found', message: 'Nothing matched, so nothing was deleted.', errors: [{ item: 0, message: 'no actor matched Ghost' }], isError: true });
  const entries = Array.from({ length: 15 }, (_, i) => `Nobody${i}`).concat(['tree_002']);
  const mixed = await editor.call('delete_actors', { actors: entries });
  assert.equal(mixed.deleted, 1);
  assert.equal(mixed.missing, 15);
  assert.equal(mixed.errors.length, 10);
});

test('large levels: 200 visible actors at most, pages of at most 500', async () => {
  const many = await editor.call('spawn_actors', { items: [{ asset: 'SM_Rock', count_x: 30, count_y: 20, x: -30000, step_x: 100, step_y: 100, folder: 'Many' }] });
  assert.equal(many.created, 600);
  const visible = await editor.call('get_visible_actors');
  assert.equal(visible.count, 200);
  assert.equal(visible.actors.length, 200);
  assert.equal((await editor.call('find_actors', { limit: 0 })).count, 1);
  const big = await editor.call('find_actors', { limit: 1000 });
  assert.equal(big.count, 500);
  assert.equal(big.has_more, true);
  const past = await editor.call('find_actors', { offset: 100000 });
  assert.deepEqual([past.count, past.has_more, past.total], [0, false, big.total]);
});

test('switched-off tools and a low batch limit', async () => {
  const locked = await startEditor('bAllowDelete=False\nbAllowDuplicate=False\nMaxBatchItems=5\n');
  try {
    assert.deepEqual(await locked.call('delete_actors'), { ok: false, code: 'forbidden', message: 'delete_actors is disabled in Corvantis plugin settings.', isError: true });
    assert.equal((await locked.call('duplicate_actor', { actor: 'Nobody' })).code, 'forbidden');
    const heights = await locked.call('get_ground_heights', { points: Array.from({ length: 6 }, (_, x) => ({ x, y: 0 })) });
    assert.equal(heights.message, '6 points requested; the limit is 5 per call.');
  } finally {
    await locked.stop();
  }
  const limited = await startEditor('MaxBatchItems=5\n');
  try {
    const tooMany = await limited.call('delete_actors', { folder: 'Ground', actors: ['Junk_0', 'Junk_1', 'Junk_2', 'Target'] });
    assert.deepEqual(tooMany, { ok: false, code: 'too_many', message: '6 actors matched; the limit is 5 per call. Narrow it or delete in parts.', isError: true });
  } finally {
    await limited.stop();
  }
});
