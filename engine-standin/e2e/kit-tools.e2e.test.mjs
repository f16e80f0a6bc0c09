// The kit tools through the official MCP client, against the stand-in editor host with a fixture kit.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostBinary, startEditor } from './start-editor.mjs';

const mesh = (path, size) => ({ path, class: 'StaticMesh', size });
const fixture = {
  assets: [
    mesh('/Game/Town/SM_Wall_01', [400, 20, 300]),
    mesh('/Game/Town/SM_Wall_02', [400, 20, 300]),
    mesh('/Game/Town/SM_Window_01', [400, 20, 300]),
    mesh('/Game/Town/SM_b', [100, 100, 100]),
    mesh('/Game/Town/SM_A', [100, 100, 100]),
    mesh('/Game/Town/Props/SM_Lamp', [30, 30, 400]),
    mesh('/Game/Town/SM_Tree_Oak', [300, 300, 800]),
    ...Array.from({ length: 90 }, (_, i) => mesh(`/Game/Town/Rocks/SM_Rock_${String(i).padStart(2, '0')}`, [50, 50, 50])),
    { path: '/Game/Town/M_Brick', class: 'Material' },
  ],
};
const profilePath = (name) => join(editor.project, 'Norwenthal', 'Kits', `${name}.json`);
const NO_KIT = 'Pass folder (e.g. /Game/MyKit), folders or kit; no kit is active in the Corvantis panel.';

let editor;
before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  editor = await startEditor(fixture);
});
after(async () => editor?.stop());

test('classify_assets writes the kit profile; it needs a kit even with an active one', async () => {
  const none = await editor.call('classify_assets');
  assert.deepEqual(none, { ok: false, code: 'not_found', message: 'Pass folder (e.g. /Game/MyKit), folders, or kit.', isError: true });

  const kit = await editor.call('classify_assets', { folder: ['/Game/Town'], kit: 'My Kit' });
  assert.equal(kit.ok, true);
  assert.equal(kit.kit_name, 'My_Kit');
  assert.equal(kit.meshes_total, 97);
  assert.ok(kit.counts && kit.groups && kit.layers && kit.other_assets.Material);
  const bytes = readFileSync(profilePath('My_Kit'));
  assert.notDeepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const profile = JSON.parse(bytes.toString('utf8'));
  assert.deepEqual(Object.keys(profile), ['name', 'folders', 'roles', 'note', 'manifest']);
  assert.deepEqual(profile.roles, {});
  assert.deepEqual(profile.folders, ['/Game/Town']);

  await editor.call('set_kit_roles', { kit: 'My_Kit', roles: { SM_b: 'prop', SM_A: 'tree' } });
  assert.deepEqual(Object.keys(JSON.parse(readFileSync(profilePath('My_Kit'), 'utf8')).roles), ['/Game/Town/SM_A.SM_A', '/Game/Town/SM_b.SM_b']);

  // With an active kit classify_assets still wants its own.
  mkdirSync(join(editor.project, 'Norwenthal'), { recursive: true });
  writeFileSync(join(editor.project, 'Norwenthal', 'CitySetup.json'), JSON.stringify({ kit: 'My_Kit' }));
  assert.equal((await editor.call('classify_assets')).code, 'not_found');
});

test('analyze_kit takes the active kit, folders in either form, and never lists groups', async () => {
  writeFileSync(join(editor.project, 'Norwenthal', 'CitySetup.json'), JSON.stringify({ kit: 'My_Kit' }));
  const active = await editor.call('analyze_kit');
  assert.equal(active.kit_name, 'My_Kit');
  assert.ok(active.counts);
  assert.equal(active.groups, undefined);
  assert.ok(active.next.startsWith("First learn_kit_layout (once per kit): it learns where each piece goes from the kit's own Blueprints and maps. "));
  assert.equal(active.placement_status, "not learned: no Blueprint or map places the kit's pieces together; learn_kit_layout gives default rules by kind only.");

  const named = await editor.call('analyze_kit', { folders: '/Game/Town/Props', kit: 'Lamps' });
  assert.equal(named.kit_name, 'Lamps');
  assert.equal(named.folder, '/Game/Town/Props');

  writeFileSync(join(editor.project, 'Norwenthal', 'CitySetup.json'), '{}');
  assert.deepEqual(await editor.call('analyze_kit'), { ok: false, code: 'not_found', message: NO_KIT, isError: true });

  // A learned kit with nothing to review: only the understood sentence.
  const profile = JSON.parse(readFileSync(profilePath('Lamps'), 'utf8'));
  profile.placement = { learned: {} };
  writeFileSync(profilePath('Lamps'), JSON.stringify(profile));
  const learned = await editor.call('analyze_kit', { kit: 'Lamps' });
  assert.equal(learned.manifest.review_total, 0);
  assert.equal(learned.next, 'The kit is understood: build_pcg_city uses it (the active kit, or kit with this kit_name).');
});

test('describe_kit with details and set_kit_roles', async () => {
  const roles = await editor.call('set_kit_roles', { kit: 'My_Kit', roles: { SM_Tree_Oak: 'prop', SM_Lamp: 'prop:street', SM_Nothing: 'prop' } });
  assert.equal(roles.set, 2);
  assert.equal(roles.rejected.length, 1);
  assert.equal(roles.rejected[0].mesh, 'SM_Nothing');

  const described = await editor.call('describe_kit', { kit: 'My_Kit', details: true });
  assert.equal(described.meshes.length, 80);
  assert.equal(typeof described.manifest, 'object');
  assert.equal(described.roles_available.length, 53);
  assert.deepEqual(described.roles_set_by_hand_list, { SM_A: 'tree', SM_Lamp: 'prop:street', SM_Tree_Oak: 'prop', SM_b: 'prop' });

  // Hand roles survive later scans.
  await editor.call('classify_assets', { folder: '/Game/Town', kit: 'My_Kit' });
  assert.equal(Object.keys(JSON.parse(readFileSync(profilePath('My_Kit'), 'utf8')).roles).length, 4);

  const reset = await editor.call('set_kit_roles', { kit: 'My_Kit', reset: true });
  assert.equal(reset.set, 0);
  assert.equal(reset.reset, true);
  assert.equal(reset.roles_set_by_hand, 0);

  // Only a folder: the kit named after it.
  await editor.call('classify_assets', { folder: '/Game/Town' });
  const byFolder = await editor.call('set_kit_roles', { folder: '/Game/Town', roles: { SM_A: 'prop' } });
  assert.equal(byFolder.kit_name, 'Town');
  assert.equal(byFolder.set, 1);
});

test('a torn profile is kept aside, never listed as a kit', async () => {
  writeFileSync(profilePath('My_Kit'), '{"name": "My_K');
  assert.equal((await editor.call('classify_assets', { folder: '/Game/Town', kit: 'My Kit' })).ok, true);
  assert.equal(readFileSync(profilePath('My_Kit') + '.unreadable', 'utf8'), '{"name": "My_K');
  writeFileSync(profilePath('My_Kit'), '');
  await editor.call('classify_assets', { folder: '/Game/Town', kit: 'My Kit' });
  assert.equal(readFileSync(profilePath('My_Kit') + '.unreadable-2', 'utf8'), '');
  assert.equal(JSON.parse(readFileSync(profilePath('My_Kit'), 'utf8')).name, 'My_Kit');
});
