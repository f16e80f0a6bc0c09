#!/usr/bin/env node
// The project `./dev editor --city` opens: the sample city content the plug-in's tests use (the PCG
// Primitives city graphs, their grammar and the primitives a kit's buildings are placed with), two of the
// test kits at the import scale their designers meant, and the engine cube the district tools default to.
//   node tools/city-sample.mjs FOLDER
// Writes the project into FOLDER from the test fixtures, so it never drifts from them. A file whose text
// is already there is left alone: tools/editor-project.sh makes its copy again only when a file is newer.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const fixtures = join(root, 'engine-standin/tests/fixtures');
const readJson = (...path) => JSON.parse(readFileSync(join(fixtures, ...path), 'utf8'));

// The kits, each at the uniform import scale that gives its buildings 300 cm storeys (the files hold
// the sizes at scale 1).
const KITS = [
  { file: 'harbour-town.json', scale: 10 },
  { file: 'retro-urban.json', scale: 3 },
];

// The library graphs a kit's layers add as nodes, which the cities fixture leaves out.
const placementPrimitives = [
  {
    path: '/PCGPrimitives/Primitives/Extract/Extract_Bounds', class: 'PCGGraph',
    parameters: [{ name: 'CombineAllInputsIntoSinglePoint', type: 1, value: true }],
  },
  {
    path: '/PCGPrimitives/Primitives/Fill/Fill_Areas_WithFittingAssets', class: 'PCGGraph',
    parameters: [{ name: 'Assets', type: 13, container: 'array' }, { name: 'SpawnAssets', type: 1, value: false }],
  },
  {
    path: '/PCGPrimitives/Primitives/Place/Place_OnSpline', class: 'PCGGraph',
    parameters: [{ name: 'Spacing', type: 6, value: 1000 }, { name: 'Offset', type: 11, struct: 'Vector' }, { name: 'FollowCurve', type: 1, value: false }],
  },
];

function kitMeshes({ file, scale }) {
  const kit = readJson('kits', file);
  return kit.families.flatMap((family) => family.pieces.map(([name, x, y, z]) => (
    { path: `${kit.folder}/${name}`, class: 'StaticMesh', size: [x * scale, y * scale, z * scale], pivot: 'bottom' })));
}

export function citySampleFixture() {
  const assets = [];
  const seen = new Set();
  const add = (asset) => {
    if (seen.has(asset.path)) return;
    seen.add(asset.path);
    assets.push(asset);
  };
  [...readJson('pcg-primitives-cities.json').assets, ...readJson('pcg-primitives-grammar.json').assets, ...placementPrimitives].forEach(add);
  KITS.flatMap(kitMeshes).forEach(add);
  add({ path: '/Engine/BasicShapes/Cube', class: 'StaticMesh', size: [100, 100, 100], pivot: 'center' });
  add({ path: '/Game/Maps/CitySample', class: 'World' });
  return {
    map: 'CitySample',
    folders: ['/Game/Maps'],
    assets,
    actors: [{ class: 'CameraActor', label: 'OverviewCam', location: [-60000, 0, 40000], rotation: [-35, 0, 0] }],
  };
}

const files = () => ({
  'CitySample.uproject': `${JSON.stringify({
    FileVersion: 3,
    EngineAssociation: '5.8',
    Category: '',
    Description: 'Sample city project opened by ./dev editor --city, made by tools/city-sample.mjs.',
    Plugins: [{ Name: 'CorvantisUnreal', Enabled: true }, { Name: 'PCG', Enabled: true }],
  }, null, '\t')}\n`,
  'Config/DefaultEditor.ini': '[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nMcpPort=8001\nbAutoStartServer=True\n',
  'StandInFixture.json': `${JSON.stringify(citySampleFixture(), null, 1)}\n`,
});

function writeIfChanged(path, text) {
  let old = null;
  try {
    old = readFileSync(path, 'utf8');
  } catch {
    // Not there yet.
  }
  if (old === text) return;
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2];
  if (!folder) {
    console.error('usage: node tools/city-sample.mjs FOLDER');
    process.exit(2);
  }
  for (const [name, text] of Object.entries(files())) writeIfChanged(join(folder, name), text);
  console.log(resolve(folder));
}
