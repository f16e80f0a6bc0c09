// build_kit_sample and clear_kit_sample through the official MCP client: the arguments as the tool
// reads them, the sample in front of the editor camera, its picture as an image block, replacing
// and clearing it, and the refusal that keeps the previous sample.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import jpeg from 'jpeg-js';
import { hostBinary, rawNumber, startEditor } from './start-editor.mjs';

const mesh = (path, size) => ({ path, class: 'StaticMesh', size, pivot: 'bottom' });
const fixture = {
  map: 'Blocks',
  assets: [
    mesh('/Game/Blocks/SM_Door', [300, 20, 300]),
    mesh('/Game/Blocks/SM_Window', [300, 20, 300]),
    mesh('/Game/Blocks/SM_Wall', [300, 20, 300]),
    mesh('/Game/Blocks/SM_Roof', [300, 40, 60]),
    mesh('/Game/Blocks/SM_Sidewalk', [200, 400, 20]),
    mesh('/Game/Blocks/SM_Lamp', [40, 40, 500]),
    mesh('/Game/Huge/SM_Slab', [300, 20, 300]),
    mesh('/Game/NoWalk/SM_Door', [300, 20, 300]),
    mesh('/Game/NoWalk/SM_Window', [300, 20, 300]),
    mesh('/Game/NoWalk/SM_Lamp', [40, 40, 500]),
    mesh('/Game/WallsOnly/SM_Wall', [300, 20, 300]),
  ],
  actors: [{ class: 'Actor', label: 'Ground', collision_box: { min: [-50000, -50000, -100], max: [50000, 50000, 0] } }],
  // The editor camera 8 m up at the origin, looking along +X and down a little.
  viewport: { location: [0, 0, 800], rotation: [-20, 0, 0] },
};
const NOT_WHOLE = 'The kit has no whole-module facade piece (wall or window) to build a sample with: see analyze_kit.';
const PICTURE = 'Left: the whole sample from three quarters. Right: the ground floor and the sidewalk close up.';

let editor;
before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  editor = await startEditor(fixture);
  for (const [folder, kit, roles] of [
    ['/Game/Blocks', 'Blocks', { SM_Door: 'facade:door', SM_Window: 'facade:window', SM_Wall: 'facade:wall', SM_Roof: 'facade:roof', SM_Sidewalk: 'road:sidewalk', SM_Lamp: 'prop:street' }],
    ['/Game/Huge', 'Huge', { SM_Slab: 'facade:door' }],
    ['/Game/NoWalk', 'NoWalk', { SM_Door: 'facade:door', SM_Window: 'facade:window', SM_Lamp: 'prop:street' }],
    ['/Game/WallsOnly', 'WallsOnly', { SM_Wall: 'facade:wall' }],
  ]) {
    assert.equal((await editor.call('classify_assets', { folder, kit })).ok, true);
    const set = await editor.call('set_kit_roles', { kit, roles });
    assert.equal(set.rejected.length, 0, JSON.stringify(set));
  }
});
after(async () => editor?.stop());

const sample = (args) => editor.call('build_kit_sample', { kit: 'Blocks', picture: false, ...args });
const sampleActors = async () => (await editor.call('find_actors', { name_contains: 'Sample_', limit: 1000 })).actors;

test('floors and modules are clamped before rounding; the roof trim runs along the top', async () => {
  const cases = [
    [{ floors: 0, modules: 2 }, 1, 2],
    [{ floors: 20, modules: 1 }, 12, 1],
    [{ floors: 2.5, modules: 1 }, 3, 1],
    [{ floors: 1e300, modules: 1 }, 12, 1],
    [{ floors: rawNumber('1e400'), modules: 1 }, 12, 1],
    [{ floors: 1, modules: 30 }, 1, 16],
  ];
  for (const [args, floors, modules] of cases) {
    const result = await sample({ x: 0, y: 0, ...args });
    assert.equal(result.isError, false, JSON.stringify(result));
    // One roof piece per 300 cm module on top of floors x modules facade pieces.
    assert.equal(result.facade_pieces, floors * modules + modules, JSON.stringify(args));
  }
});

test('x without y builds 25 m in front of the camera, on the ground, facing it', async () => {
  const result = await sample({ x: 9000, floors: 2, modules: 5 });
  assert.equal(result.isError, false, JSON.stringify(result));
  assert.equal(result.facade_front, '+Y');
  assert.equal(result.kit, 'Blocks');
  assert.equal(result.folder, 'Norwenthal/KitSample');
  assert.equal(result.street_items, 1);
  // The facade's front stands at the origin 25 m ahead, running along +Y; the sidewalk lies between
  // it and the camera.
  const actors = await sampleActors();
  const facade = actors.filter((a) => /^Sample_SM_(Door|Window|Wall)_/.test(a.label));
  assert.equal(facade.length, 10);
  for (const actor of facade) assert.ok(Math.abs(actor.location.x - 2500) < 1e-6 && actor.location.y > 0, JSON.stringify(actor));
  for (const actor of actors) assert.ok(actor.location.x > 1000 && actor.location.x < 2600 && actor.location.z > -30, JSON.stringify(actor));
  assert.match(result.next, /^Look at the picture: is every piece where it belongs/);
});

test('the picture arrives as an image block of two 640 x 480 views side by side', async () => {
  const answer = await editor.callRaw('build_kit_sample', { kit: 'Blocks', floors: 3, modules: 4 });
  assert.equal(answer.isError, false);
  const result = answer.structuredContent;
  assert.equal(result.image_mime, 'image/jpeg');
  assert.equal(result.picture, PICTURE);
  const keys = Object.keys(result);
  assert.deepEqual(keys.slice(-6), ['image_mime', 'image_base64', 'picture', 'next', 'kit', 'ok']);
  const [text, image] = answer.content;
  assert.equal('image_base64' in JSON.parse(text.text), false);
  assert.deepEqual({ type: image.type, mimeType: image.mimeType }, { type: 'image', mimeType: 'image/jpeg' });
  assert.equal(image.data, result.image_base64);
  const picture = jpeg.decode(Buffer.from(image.data, 'base64'), { useTArray: true, formatAsRGBA: true });
  assert.deepEqual([picture.width, picture.height], [1280, 480]);
  // The two halves are different views: their mean difference is far above the encoder's noise.
  let difference = 0;
  for (let y = 0; y < 480; y += 4) {
    for (let x = 0; x < 640; x += 4) {
      for (let c = 0; c < 3; c++) difference += Math.abs(picture.data[(y * 1280 + x) * 4 + c] - picture.data[(y * 1280 + 640 + x) * 4 + c]);
    }
  }
  assert.ok(difference / (160 * 120 * 3) > 5, `halves differ by ${difference / (160 * 120 * 3)}`);
  // Taken once the new pieces' meshes compiled and their textures streamed in: none is drawn in the
  // flat grey of a mesh still compiling.
  let grey = 0;
  for (let i = 0; i < 1280 * 480; i++) {
    if ([0, 1, 2].every((c) => Math.abs(picture.data[i * 4 + c] - 128) <= 6)) grey++;
  }
  assert.ok(grey < (1280 * 480) / 200, `${grey} grey pixels`);

  const plain = await sample({ floors: 3, modules: 4 });
  for (const key of ['image_mime', 'image_base64', 'picture']) assert.equal(key in plain, false, key);
});

test('a rebuild replaces the sample; a refused one keeps it; clearing removes it once', async () => {
  await sample({ floors: 1, modules: 2 });
  const previous = (await sampleActors()).length;
  assert.ok(previous > 0);
  const first = await sample({ floors: 2, modules: 3 });
  assert.equal(first.replaced, previous);
  const count = (await sampleActors()).length;
  const again = await sample({ floors: 2, modules: 3 });
  assert.equal(again.replaced, count);
  assert.equal((await sampleActors()).length, count);

  const refused = await editor.call('build_kit_sample', { kit: 'Huge' });
  assert.deepEqual(refused, { ok: false, code: 'failed', message: NOT_WHOLE, isError: true });
  assert.equal((await sampleActors()).length, count);

  assert.deepEqual(await editor.call('clear_kit_sample', {}), { removed: count, ok: true, isError: false });
  assert.deepEqual(await editor.call('clear_kit_sample', {}), { removed: 0, ok: true, isError: false });
  assert.equal((await sampleActors()).length, 0);
  const missing = await editor.call('build_kit_sample', { kit: 'Nope' });
  assert.equal(missing.code, 'not_found');
});

// The facade's ground storey in front of the camera, in module order along +Y.
const groundStorey = async () =>
  (await sampleActors())
    .filter((a) => /^Sample_SM_(Door|Window|Wall)_/.test(a.label) && Math.abs(a.location.z) < 1)
    .sort((a, b) => a.location.y - b.location.y)
    .map((a) => a.label.replace(/_\d+$/, ''));

test('the ground storey has its door at the middle module, counted from zero', async () => {
  for (let modules = 2; modules <= 8; modules++) {
    const result = await sample({ x: 9000, floors: 1, modules });
    assert.equal(result.isError, false, JSON.stringify(result));
    const ground = await groundStorey();
    assert.equal(ground.length, modules);
    assert.equal(ground[Math.floor(modules / 2)], 'Sample_SM_Door', `${modules}: ${ground}`);
  }
});

test('a kit without a sidewalk piece builds the facade but no sidewalk and no street items', async () => {
  const result = await sample({ kit: 'NoWalk', x: 9000, floors: 2, modules: 3 });
  assert.equal(result.isError, false, JSON.stringify(result));
  assert.equal(result.facade_pieces, 6);
  assert.equal(result.street_items, 0);
  const labels = (await sampleActors()).map((a) => a.label);
  assert.equal(labels.length, 6, JSON.stringify(labels));
  for (const label of labels) assert.match(label, /^Sample_SM_(Door|Window)_\d+$/);
});

test('walls alone fill every storey, the ground one included', async () => {
  const result = await sample({ kit: 'WallsOnly', x: 9000, floors: 2, modules: 3 });
  assert.equal(result.isError, false, JSON.stringify(result));
  assert.equal(result.facade_pieces, 6);
  assert.equal(result.street_items, 0);
  const labels = (await sampleActors()).map((a) => a.label);
  assert.equal(labels.length, 6, JSON.stringify(labels));
  for (const label of labels) assert.match(label, /^Sample_SM_Wall_\d+$/);
  assert.deepEqual(await groundStorey(), ['Sample_SM_Wall', 'Sample_SM_Wall', 'Sample_SM_Wall']);
});
