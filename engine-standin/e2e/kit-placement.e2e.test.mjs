// set_kit_placement through the official MCP client, against the stand-in editor host with a fixture kit.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostBinary, rawNumber, root, startEditor } from './start-editor.mjs';

const mesh = (path, size, origin) => ({ path, class: 'StaticMesh', size, ...(origin ? { origin } : { pivot: 'bottom' }) });
// The window's body lies behind its pivot (x -20..0), so its front is +X; the balcony's box is
// x -10..90, y -140..160, z 20..40.
const fixture = {
  assets: [
    mesh('/Game/Town/SM_Window_03', [20, 400, 300], [-10, 0, 150]),
    mesh('/Game/Town/SM_Balcony_05', [100, 300, 20], [40, 10, 30]),
    mesh('/Game/Town/SM_Bench', [180, 60, 90]),
    mesh('/Game/Town/SM_Bench_Leg', [10, 10, 40]),
    mesh('/Game/Town/SM_Lamp', [30, 30, 400]),
  ],
};
const WINDOW = '/Game/Town/SM_Window_03.SM_Window_03';
const BALCONY = '/Game/Town/SM_Balcony_05.SM_Balcony_05';
const profilePath = () => join(editor.project, 'Norwenthal', 'Kits', 'Town.json');
const profile = () => JSON.parse(readFileSync(profilePath(), 'utf8'));

let editor;
before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  editor = await startEditor(fixture);
  assert.equal((await editor.call('classify_assets', { folder: '/Game/Town', kit: 'Town' })).ok, true);
  const roles = await editor.call('set_kit_roles', { kit: 'Town', roles: { SM_Window_03: 'facade_module:window', SM_Bench: 'prop:street', SM_Lamp: 'prop:street' } });
  assert.equal(roles.rejected.length, 0);
});
after(async () => editor?.stop());

const place = (args) => editor.call('set_kit_placement', { kit: 'Town', ...args });

test('a companion given by name or by path is one rule, stored with object paths, in the order of its keys', async () => {
  const byName = await place({ companions: [{ host: 'SM_Window_03', mesh: 'sm_balcony_05', offset_cm: [1.04, 2, 3] }] });
  assert.deepEqual(Object.keys(byName), ['changed', 'overrides', 'status', 'next', 'kit', 'ok', 'isError']);
  assert.equal(byName.changed, 1);
  assert.deepEqual(byName.overrides.companions, [
    { host: WINDOW, mesh: BALCONY, kind: 'attach', offset_cm: [1, 2, 3], yaw: 0, p: 1, tiers: ['ground', 'upper', 'top'] },
  ]);
  assert.equal(byName.next, 'Saved in the kit profile. Regenerate the city (regenerate_pcg) or build it again to see it.');
  assert.equal(byName.status, "not learned: no Blueprint or map places the kit's pieces together; learn_kit_layout gives default rules by kind only.");
  assert.equal(byName.kit, 'Town');

  const byPath = await place({ companions: [{ host: WINDOW.toUpperCase(), mesh: BALCONY, kind: 'Insert', yaw: 90, p: 1.5 }] });
  assert.equal(byPath.overrides.companions.length, 1);
  assert.equal(byPath.overrides.companions[0].kind, 'Insert');
  assert.equal(byPath.overrides.companions[0].p, 1);
  assert.deepEqual(profile().placement.overrides.companions, byPath.overrides.companions);
});

test('kinds by default, a refused kind, and the other companions of the call still land', async () => {
  const result = await place({
    reset: true,
    companions: [
      { host: 'SM_Bench', mesh: 'SM_Bench_Leg', offset_cm: [10, 20], p: -1 },
      { host: 'SM_Window_03', mesh: 'SM_Balcony_05', anchor: { side: 'Inside' } },
      { host: 'SM_Lamp', mesh: 'SM_Bench_Leg', kind: 'hang' },
      { host: 'SM_Balcony_05', mesh: 'SM_Bench_Leg' },
      { host: 'SM_Nowhere', mesh: 'SM_Bench_Leg' },
      'not an object',
    ],
  });
  // The reset (the first test left a rule) and the three companions that land.
  assert.equal(result.changed, 4);
  assert.deepEqual(result.rejected, [
    { item: 'SM_Lamp>SM_Bench_Leg', why: 'kind is insert, attach or assembly' },
    { item: 'SM_Nowhere>SM_Bench_Leg', why: 'host and mesh must be meshes of this kit (names from analyze_kit)' },
    { item: '>', why: 'host and mesh must be meshes of this kit (names from analyze_kit)' },
  ]);
  const [leg, door, other] = result.overrides.companions;
  assert.equal(leg.kind, 'assembly');
  assert.deepEqual(leg.offset_cm, [0, 0, 0]);
  assert.equal(leg.p, 0);
  assert.deepEqual(leg.tiers, ['any']);
  assert.equal(door.kind, 'insert');
  assert.deepEqual(door.anchor, { side: 'Inside' });
  assert.equal(other.kind, 'attach');
});

test('anchors become offsets from both boxes and the facade front', async () => {
  const front = await place({ reset: true, companions: [{ host: 'SM_Window_03', mesh: 'SM_Balcony_05', anchor: {} }] });
  assert.deepEqual(front.overrides.companions[0], {
    host: WINDOW, mesh: BALCONY, kind: 'attach', anchor: {}, offset_cm: [10, -10, -20], yaw: 0, p: 1, tiers: ['ground', 'upper', 'top'],
  });
  const back = await place({ companions: [{ host: 'SM_Window_03', mesh: 'SM_Balcony_05', anchor: { side: 'back', gap_cm: 5 } }] });
  assert.deepEqual(back.overrides.companions[0].offset_cm, [-115, -10, -20]);
  // The front a call sets is the kit's from the next call on: companions come first.
  const sameCall = await place({ facade_front: '-X', companions: [{ host: 'SM_Window_03', mesh: 'SM_Balcony_05', anchor: { side: 'back', gap_cm: 5 } }] });
  assert.equal(sameCall.changed, 2);
  assert.deepEqual(sameCall.overrides.companions[0].offset_cm, [-115, -10, -20]);
  const reversed = await place({ companions: [{ host: 'SM_Window_03', mesh: 'SM_Balcony_05', anchor: { side: 'back', gap_cm: 5 } }] });
  assert.deepEqual(reversed.overrides.companions[0].offset_cm, [15, -10, -20]);
});

test('street rules, switched-off ids and the facade front', async () => {
  const result = await place({
    reset: true,
    street: { '/Game/Town/SM_Lamp.SM_Lamp': { zone: 'curb', spacing_cm: 1200 }, SM_Nothing: {}, SM_Bench: 5 },
    disable: ['SM_Window_03>*', 'window', 'street:SM_Lamp'],
    facade_front: '+y',
  });
  assert.deepEqual(result.overrides.street, { SM_Lamp: { zone: 'curb', spacing_cm: 1200 } });
  assert.deepEqual(result.overrides.disabled, ['sm_window_03>*', 'street:sm_lamp']);
  assert.equal(result.overrides.facade_front, '+y');
  assert.deepEqual(result.rejected, [
    { item: 'SM_Nothing', why: 'not a mesh or family of this kit' },
    { item: 'SM_Bench', why: 'a street rule is an object: {zone, spacing_cm, at, yaw}' },
    { item: 'window', why: 'a rule id is host>mesh (as get_kit_placement lists it), host>* or street:<mesh>' },
  ]);
  // The reset, one street rule, two ids and the front.
  assert.equal(result.changed, 1 + 1 + 2 + 1);
  const again = await place({ disable: ['sm_window_03>*'], enable: ['street:nothing'], facade_front: 'x' });
  assert.equal(again.changed, 1);
  assert.deepEqual(again.overrides.disabled, ['sm_window_03>*', 'street:sm_lamp']);
  assert.deepEqual(again.rejected, [{ item: 'x', why: "facade_front is +X, -X, +Y or -Y (the facade piece's outward side in its own frame)" }]);
  assert.equal(again.overrides.facade_front, '+y');
  assert.equal((await place({ enable: ['STREET:SM_LAMP'] })).changed, 1);
});

test('examples are package names, once each; a reset keeps them and counts what it cleared', async () => {
  const marked = await place({ examples: ['/Game/Maps/Town.Town', '/Game/Maps/Town'] });
  assert.equal(marked.changed, 2);
  assert.deepEqual(profile().placement.examples, ['/Game/Maps/Town']);

  await place({ companions: [{ host: 'SM_Window_03', mesh: 'SM_Balcony_05' }] });
  const reset = await place({ reset: true });
  assert.equal(reset.changed, 1);
  assert.deepEqual(reset.overrides, { companions: [], street: {}, disabled: [] });
  assert.deepEqual(profile().placement.examples, ['/Game/Maps/Town']);
  // The reset left no overrides object: a second one clears nothing.
  assert.equal(profile().placement.overrides, undefined);
  assert.equal((await place({ reset: true })).changed, 0);
  // A call that changes no rule saves nothing, so it leaves no empty overrides behind to clear.
  const nothing = await place({ enable: ['street:nothing'] });
  assert.equal(nothing.changed, 0);
  assert.equal(profile().placement.overrides, undefined);
  assert.equal((await place({ reset: true })).changed, 0);
  assert.equal((await place({ examples_remove: ['/game/maps/TOWN.TOWN'] })).changed, 1);
  assert.deepEqual(profile().placement.examples, []);
});

test('a profile that cannot be written fails the call and stays as it was', async () => {
  await place({ companions: [{ host: 'SM_Window_03', mesh: 'SM_Balcony_05' }] });
  const before = readFileSync(profilePath());
  chmodSync(profilePath(), 0o444);
  try {
    const failed = await place({ reset: true, examples: ['/Game/Maps/Other'] });
    assert.deepEqual(failed, { ok: false, code: 'failed', message: 'Could not write the kit profile.', isError: true });
    assert.deepEqual(readFileSync(profilePath()), before);
  } finally {
    chmodSync(profilePath(), 0o644);
  }
  assert.deepEqual(await editor.call('set_kit_placement', { kit: 'Nobody' }), {
    ok: false, code: 'not_found', message: 'No kit profile named Nobody: classify_assets with its folder makes one.', isError: true,
  });
});

test('the sample project the editor opens has Blueprints and maps of its town kit to learn from', async () => {
  const sample = await startEditor(readFileSync(join(root, 'engine-standin', 'SampleProject', 'StandInFixture.json'), 'utf8'));
  try {
    assert.equal((await sample.call('classify_assets', { folder: '/Game/Kits/Town/Meshes', kit: 'Town' })).ok, true);
    // Two Blueprints; the maps of 9 and 8 pieces, the one placing the 8-piece Blueprint and the
    // World Partition map; the generated city, the temporary map and the open level are not examples.
    assert.equal((await sample.call('analyze_kit', { kit: 'Town' })).placement_status,
      'not learned: 2 Blueprints and 4 maps of the kit place its pieces together; learn_kit_layout reads them to learn where each piece goes.');
  } finally {
    await sample.stop();
  }
});

test('numbers beyond the double range are refused or fall back, and the kit is still found', async () => {
  const street = await place({ street: { SM_Lamp: { zone: 'curb', spacing_cm: rawNumber('1e400') } } });
  assert.equal(street.ok, true);
  assert.equal(street.changed, 0);
  assert.deepEqual(street.rejected, [{ item: 'SM_Lamp', why: 'spacing_cm must be a finite number' }]);
  const companion = await place({ companions: [{ host: 'SM_Window_03', mesh: 'SM_Balcony_05', offset_cm: [rawNumber('1e400'), 0, 0] }] });
  assert.deepEqual(companion.rejected, [{ item: 'SM_Window_03>SM_Balcony_05', why: 'offset_cm[0] must be a finite number' }]);

  const lighting = await editor.call('setup_lighting', { sun_yaw: rawNumber('1e400') });
  assert.equal(lighting.ok, true);
  assert.equal(lighting.sun.yaw, 35);

  JSON.parse(readFileSync(profilePath(), 'utf8'));
  const described = await editor.call('describe_kit', { kit: 'Town' });
  assert.equal(described.ok, true);
  assert.ok(described.roles_set_by_hand_list.SM_Window_03);
});
