// The kit tools through the official MCP client on two kits named and sized like openly licensed city kits
// (authored in tiles, imported at scale 1 and at scale 3), and on the sample project's own kits.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostBinary, root, startEditor } from './start-editor.mjs';

const readJson = (...path) => JSON.parse(readFileSync(join(root, ...path), 'utf8'));
const kits = ['retro-urban.json', 'suburban-roads.json'].map((file) => readJson('engine-standin/tests/fixtures/kits', file));
const scales = [1, 3];
const folderAt = (kit, scale) => `${kit.folder}_x${scale}`;
// Whether the middle of a kit's whole buildings stands under 2 m at an import scale.
function wholeBuildingsTooLow(kit, scale) {
  const heights = kit.families.filter((f) => f.role === 'building').flatMap((f) => f.pieces.map(([, , , z]) => z * scale)).sort((a, b) => a - b);
  return heights.length > 0 && heights[Math.floor(heights.length / 2)] < 200;
}

// The role each family takes at a scale: at tile scale the facade pieces wait for the right import scale.
function expectedRole(family, scale) {
  if (scale === 1 && family.at_tiles) return family.at_tiles;
  if (scale === 1 && family.role.startsWith('facade_module:')) return 'excluded:facade_other';
  return family.role;
}

// Where the analysis document lists the families of a role.
const sectionOf = {
  'facade_module:wall': ['facade', 'walls'], 'facade_module:window': ['facade', 'windows'], 'facade_module:door': ['facade', 'doors'],
  'facade_module:corner': ['facade', 'corners'], 'facade_module:roof': ['facade', 'roof'], 'facade_module:insert': ['facade', 'inserts'],
  'road_piece:lane': ['roads', 'lane'], 'road_piece:sidewalk': ['roads', 'sidewalk'], 'road_piece:curb': ['roads', 'curb'],
  'road_piece:marking': ['roads', 'marking'], road_piece: ['roads', 'unusable'], 'prop:street': ['props', 'street'],
  'prop:rooftop': ['props', 'rooftop'], 'prop:facade': ['props', 'facade'], tree: ['trees'], ground: ['ground'],
  building: ['buildings', 'whole'], 'nature:bush': ['nature', 'bush'],
};
const familiesIn = (document, path) => path.reduce((at, key) => at[key], document).map((entry) => entry.family);

const sample = readJson('engine-standin/SampleProject/StandInFixture.json');
const fixture = {
  ...sample,
  assets: [
    ...sample.assets,
    ...kits.flatMap((kit) => scales.flatMap((scale) => kit.families.flatMap((family) => family.pieces.map(([name, x, y, z]) => (
      { path: `${folderAt(kit, scale)}/${name}`, class: 'StaticMesh', size: [x * scale, y * scale, z * scale], pivot: 'bottom' }))))),
  ],
};

let editor;
before(async () => {
  assert.ok(existsSync(hostBinary), `build the host first: ${hostBinary}`);
  editor = await startEditor(fixture);
});
after(async () => editor?.stop());

for (const kit of kits) {
  for (const scale of scales) {
    test(`${kit.folder} at import scale ${scale}: every family's role, the storey and module, the roads and the purposes`, async () => {
      const folder = folderAt(kit, scale);
      const name = folder.slice('/Game/'.length);
      const classified = await editor.call('classify_assets', { folder, kit: name });
      assert.equal(classified.ok, true, JSON.stringify(classified));
      const analysed = await editor.call('analyze_kit', { kit: name });
      const document = analysed.manifest;

      // Every piece counted under its family's role, and every family listed where its role is summarised.
      const expectedCounts = {};
      for (const family of kit.families) {
        const role = expectedRole(family, scale);
        expectedCounts[role] = (expectedCounts[role] ?? 0) + family.pieces.length;
        if (sectionOf[role]) assert.ok(familiesIn(document, sectionOf[role]).includes(family.family), `${family.family} as ${role} in ${folder}`);
      }
      assert.deepEqual(classified.counts, Object.fromEntries(Object.keys(classified.counts).map((role) => [role, expectedCounts[role]])));
      assert.equal(Object.keys(classified.counts).length, Object.keys(expectedCounts).length, JSON.stringify(classified.counts));

      const storey = kit.storey_cm * scale;
      if (storey >= 150) {
        assert.ok(Math.abs(document.storey_cm - storey) <= 0.1 * storey, `storey ${document.storey_cm}`);
        assert.ok(Math.abs(document.module_cm - kit.module_cm * scale) <= 0.1 * kit.module_cm * scale, `module ${document.module_cm}`);
        for (const part of ['walls', 'windows', 'doors', 'corners', 'roof']) assert.ok(document.facade[part].length > 0, part);
        assert.equal(analysed.units_warning, undefined);
      } else if (storey > 0) {
        assert.equal(analysed.units_warning,
          'The wall pieces are 100 cm tall: the kit looks modelled in tiles. Import it at a uniform scale of 3 for 300 cm storeys.');
        assert.match(document.summary[0], /^No facade set: the wall pieces are 100 cm tall, a kit modelled in tiles/);
      } else if (wholeBuildingsTooLow(kit, scale)) {
        // A kit without facade pieces whose finished buildings stand under two metres: imported too small.
        assert.match(analysed.units_warning ?? '', /^The buildings are \d+ cm tall \(the middle one\): too low for a storey/);
      } else {
        assert.equal(analysed.units_warning, undefined);
      }
      assert.ok(!['trees_only', 'none'].includes(analysed.kit), analysed.kit);

      // Dirt and asphalt lanes and the pavement; junction tiles are no lanes.
      const lanes = familiesIn(document, ['roads', 'lane']);
      assert.ok(lanes.includes('road dirt straight'), lanes.join(', '));
      assert.ok(lanes.some((family) => /^road (asphalt )?straight$/.test(family)), lanes.join(', '));
      assert.ok(familiesIn(document, ['roads', 'sidewalk']).includes('pavement straight'));
      assert.ok(!lanes.some((family) => /crossroad|intersection|bend|split|driveway/.test(family)), lanes.join(', '));

      assert.equal(document.purposes[0].id, 'city', JSON.stringify(document.purposes));
      assert.match(document.summary[3], /^Made for: city/);
    });
  }
}

test('the sample kits report their roofs', async () => {
  for (const [folder, roof] of [['/Game/Kits/Buildings/Meshes', 'SM_Roof_400'], ['/Game/Kits/Town/Meshes', 'SM_Town_Roof']]) {
    const analysed = await editor.call('analyze_kit', { folder });
    const document = analysed.manifest;
    assert.deepEqual(document.facade.roof.flatMap((family) => family.names), [roof]);
    assert.deepEqual(document.facade.missing, ['corner']);
    assert.equal(document.summary[0], 'Facade set: 4 pieces from the kit, storey 300 cm, module 400 cm; missing corner.');
    assert.equal(document.purposes[0].id, 'city');
  }
});
