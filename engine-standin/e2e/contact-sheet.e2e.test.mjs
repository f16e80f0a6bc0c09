// kit_contact_sheet through the official MCP client: the JPEG it sends is decoded here and its grid,
// tiles and legend checked against the kit the stand-in editor holds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import jpeg from 'jpeg-js';
import { hostBinary, startEditor } from './start-editor.mjs';

const mesh = (path, size, extra = {}) => ({ path, class: 'StaticMesh', size, ...extra });
const fixture = {
  assets: [
    ...Array.from({ length: 5 }, (_, i) => mesh(`/Game/Sheet/SM_Crate_0${i + 1}`, [50, 50, 50])),
    ...Array.from({ length: 2 }, (_, i) => mesh(`/Game/Sheet/SM_Barrel_0${i + 1}`, [60, 60, 90])),
    ...Array.from({ length: 20 }, (_, i) => mesh(`/Game/Sheet/SM_Rock_${String(i).padStart(2, '0')}`, [50, 50, 50])),
    mesh('/Game/Sheet/SM_Ghost', [100, 100, 100], { render_data: false }),
    mesh('/Game/Calm/SM_Wall_01', [400, 20, 300]),
    mesh('/Game/Calm/SM_Wall_02', [400, 20, 300]),
    // Six folders of pieces no rule recognises: six doubtful families of two pieces each.
    ...Array.from({ length: 6 }, (_, i) => [
      mesh(`/Game/Doubt/Lot${i}/SM_Thing`, [300, 300, 300]),
      mesh(`/Game/Doubt/Lot${i}/SM_Thing_B`, [300, 300, 300]),
    ]).flat(),
    // Renderers that draw at a size of their own, and a piece whose package does not load.
    mesh('/Game/Odd/SM_Small', [100, 100, 100], { thumbnail: [100, 60] }),
    mesh('/Game/Odd/SM_Big', [100, 100, 100], { thumbnail: [300, 300] }),
    mesh('/Game/Odd/SM_Lost', [100, 100, 100], { loads: false }),
  ],
};
const NEXT = "The picture shows the tiles in the legend's order (left to right, top to bottom). For each family say what it is and set it with set_kit_roles { family: role } in one call: facade:wall|window|door|corner|roof, road:lane|sidewalk|curb|marking, prop:street|rooftop|facade, building, building:base|middle|top, tree, ground, or exclude when it is not for a city.";
// JPEG at quality 85 moves a flat grey by a few levels and a one-pixel line by more.
const FLAT = 6;
const LINE = 16;

let editor;
before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  editor = await startEditor(fixture);
});
after(async () => editor?.stop());

const sheet = (args) => editor.call('kit_contact_sheet', { folder: '/Game/Sheet', kit: 'Sheet', ...args });
const decode = (base64) => jpeg.decode(Buffer.from(base64, 'base64'), { useTArray: true, formatAsRGBA: true });
const pixel = (image, x, y) => Array.from(image.data.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 3));
const near = (actual, level, tolerance, where) =>
  assert.ok(actual.every((channel) => Math.abs(channel - level) <= tolerance), `${where}: ${actual} is not near ${level}`);
// A rendered mesh covers its tile's centre with something far from the background.
const drawn = (actual, where) => assert.ok(actual.some((channel) => Math.abs(channel - 28) > 60), `${where}: ${actual} looks like background`);

test('"max" is rounded half up and kept within 1 to 16, however large', async () => {
  const cases = [[0, 1], [-1, 1], [2.4, 2], [2.5, 3], [40, 16], [1e300, 16], [undefined, 16]];
  for (const [max, tiles] of cases) {
    const result = await sheet({ families: ['rock'], max });
    assert.equal(result.ok, true, `max ${max}: ${result.message}`);
    assert.equal(result.legend.length, tiles, `max ${max}`);
  }
});

test('the picture is four tiles wide at most, 192 pixels a tile, rows as needed', async () => {
  for (const [max, width, height] of [[1, 192, 192], [3, 576, 192], [5, 768, 384], [16, 768, 768]]) {
    const image = decode((await sheet({ families: ['rock'], max })).image_base64);
    assert.deepEqual([image.width, image.height], [width, height], `${max} tiles`);
    if (max === 5) {
      // The second row's last three cells stay empty.
      drawn(pixel(image, 96, 192 + 96), 'tile 5');
      for (const cell of [1, 2, 3]) near(pixel(image, cell * 192 + 96, 192 + 96), 28, FLAT, `empty cell ${cell}`);
    }
  }
});

test('explicit groups share the tiles pass by pass; a name and its family are two groups', async () => {
  const shared = await sheet({ families: ['crate', 'BARREL'] });
  assert.deepEqual(shared.legend.map((entry) => entry.name),
    ['SM_Crate_01', 'SM_Barrel_01', 'SM_Crate_02', 'SM_Barrel_02', 'SM_Crate_03', 'SM_Crate_04', 'SM_Crate_05']);
  assert.deepEqual(shared.legend.map((entry) => entry.tile), [1, 2, 3, 4, 5, 6, 7]);

  const twice = await sheet({ names: ['SM_Barrel_02'], families: ['barrel'], max: 3 });
  assert.deepEqual(twice.legend.map((entry) => entry.name), ['SM_Barrel_01', 'SM_Barrel_02', 'SM_Barrel_02']);
});

test('the result: members in order, the legend entry, the picture as its own image block', async () => {
  const answer = await editor.callRaw('kit_contact_sheet', { folder: '/Game/Sheet', kit: 'Sheet', names: 'SM_Barrel_01' });
  const result = answer.structuredContent;
  assert.equal(answer.isError, false);
  assert.deepEqual(Object.keys(result), ['kit_name', 'legend', 'image_mime', 'image_base64', 'next', 'ok']);
  assert.equal(result.kit_name, 'Sheet');
  const [entry] = result.legend;
  assert.deepEqual(Object.keys(entry), ['tile', 'name', 'family', 'size_cm', 'guess', 'confidence']);
  assert.deepEqual({ tile: entry.tile, name: entry.name, size_cm: entry.size_cm }, { tile: 1, name: 'SM_Barrel_01', size_cm: '60 x 60 x 90' });
  assert.equal(entry.confidence, Math.round(entry.confidence * 100) / 100);
  assert.equal(result.next, NEXT);

  const [text, image] = answer.content;
  assert.equal(text.type, 'text');
  assert.equal('image_base64' in JSON.parse(text.text), false);
  assert.equal(JSON.parse(text.text).image_mime, 'image/jpeg');
  assert.deepEqual({ type: image.type, mimeType: image.mimeType }, { type: 'image', mimeType: 'image/jpeg' });
  assert.equal(image.data, result.image_base64);
  const bytes = Buffer.from(image.data, 'base64');
  assert.deepEqual([...bytes.subarray(0, 3)], [0xff, 0xd8, 0xff]);
  drawn(pixel(decode(image.data), 96, 96), 'the only tile');
});

test('a mesh that renders nothing keeps its entry over a background tile, with grid lines on its left and top only', async () => {
  const result = await sheet({ names: ['SM_Barrel_01', 'SM_Ghost'] });
  assert.deepEqual(result.legend.map((entry) => entry.name), ['SM_Barrel_01', 'SM_Ghost']);
  const image = decode(result.image_base64);
  assert.deepEqual([image.width, image.height], [384, 192]);
  const left = 192;
  for (const [x, y] of [[left + 96, 96], [left + 20, 170], [left + 170, 20]]) near(pixel(image, x, y), 28, FLAT, `inside (${x}, ${y})`);
  for (const y of [40, 96, 150]) near(pixel(image, left, y), 90, LINE, `left edge at ${y}`);
  for (const x of [left + 40, left + 96, left + 150]) near(pixel(image, x, 0), 90, LINE, `top edge at ${x}`);
  // No line closes the picture on the right or at the bottom.
  for (const y of [40, 96, 150]) near(pixel(image, image.width - 1, y), 28, LINE, `right edge at ${y}`);
  for (const x of [left + 40, left + 96, left + 150]) near(pixel(image, x, image.height - 1), 28, LINE, `bottom edge at ${x}`);
});

// The stand-in's thumbnail of a cube: a backdrop darkening downwards, the cube's face (210, 190, 150)
// three quarters of the thumbnail's smaller side wide, centred.
const backdrop = (y, height) => {
  const shade = 112 - Math.floor(48 * y / height);
  return [shade - 16, shade - 8, shade];
};
const FACE = [210, 190, 150];
const nearColour = (actual, colour, where) =>
  assert.ok(actual.every((channel, i) => Math.abs(channel - colour[i]) <= 10), `${where}: ${actual} is not near ${colour}`);

test('a thumbnail of another size: a smaller one centred in its tile, a larger one cut to its top-left part', async () => {
  const result = await editor.call('kit_contact_sheet', { folder: '/Game/Odd', kit: 'Odd', names: ['SM_Small', 'SM_Big'] });
  assert.equal(result.ok, true, result.message);
  const image = decode(result.image_base64);
  assert.deepEqual([image.width, image.height], [384, 192]);
  // 100 x 60 at (46, 66); the cube's face is 45 pixels square at (27, 7) inside it.
  nearColour(pixel(image, 51, 71), backdrop(5, 60), 'small, near its top-left corner');
  nearColour(pixel(image, 96, 96), FACE, 'small, its centre');
  for (const [x, y] of [[41, 96], [151, 96], [96, 60], [96, 131]]) near(pixel(image, x, y), 28, LINE, `around the small one (${x}, ${y})`);
  // 300 x 300 from its top-left corner; the face spans 37 to 261 of it.
  const left = 192;
  nearColour(pixel(image, left + 20, 20), backdrop(20, 300), 'large, top left');
  nearColour(pixel(image, left + 20, 180), backdrop(180, 300), 'large, bottom left');
  nearColour(pixel(image, left + 180, 20), backdrop(20, 300), 'large, top right');
  nearColour(pixel(image, left + 180, 180), FACE, 'large, bottom right');
});

test('a piece whose package does not load keeps its legend entry over a background tile', async () => {
  const result = await editor.call('kit_contact_sheet', { folder: '/Game/Odd', kit: 'Odd', names: ['SM_Lost', 'SM_Small'] });
  assert.equal(result.ok, true, result.message);
  assert.deepEqual(result.legend.map((entry) => entry.name), ['SM_Lost', 'SM_Small']);
  assert.equal('not_found' in result, false);
  const image = decode(result.image_base64);
  for (const [x, y] of [[96, 96], [20, 170], [170, 20]]) near(pixel(image, x, y), 28, FLAT, `lost tile (${x}, ${y})`);
  nearColour(pixel(image, 192 + 96, 96), FACE, 'the next tile');
});

test('without families or names: one piece of each doubtful family, even when more would fit', async () => {
  const result = await editor.call('kit_contact_sheet', { folder: '/Game/Doubt', kit: 'Doubt', max: 16 });
  assert.equal(result.ok, true, result.message);
  assert.deepEqual(result.legend.map((entry) => entry.name), Array(6).fill('SM_Thing'));
  assert.deepEqual(result.legend.map((entry) => entry.family), Array.from({ length: 6 }, (_, i) => `Lot${i}/thing`));
  const image = decode(result.image_base64);
  assert.deepEqual([image.width, image.height], [768, 384]);
});

test('names that match nothing: an error alone, a list next to a match; nothing to show is bad_args', async () => {
  assert.deepEqual(await sheet({ names: ['SM_Nope', 'Nothing'] }), {
    ok: false, code: 'not_found', message: 'No mesh or family named SM_Nope, Nothing in the kit (see analyze_kit).', isError: true,
  });
  const mixed = await sheet({ names: ['SM_Nope', 'SM_Crate_01'] });
  assert.equal(mixed.ok, true);
  assert.deepEqual(mixed.not_found, ['SM_Nope']);
  assert.deepEqual(Object.keys(mixed), ['kit_name', 'legend', 'not_found', 'image_mime', 'image_base64', 'next', 'ok', 'isError']);

  assert.deepEqual(await editor.call('kit_contact_sheet', { folder: '/Game/Calm', kit: 'Calm' }), {
    ok: false, code: 'bad_args', message: 'Nothing to show: the kit has no doubtful family. Pass families or names from analyze_kit.', isError: true,
  });
});

test('no kit: the kit tools\' own not_found', async () => {
  assert.deepEqual(await editor.call('kit_contact_sheet', { families: ['rock'] }), {
    ok: false, code: 'not_found', message: 'Pass folder (e.g. /Game/MyKit), folders or kit; no kit is active in the Corvantis panel.', isError: true,
  });
});
