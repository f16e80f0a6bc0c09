// Writes the wallpaper's prism: a triangular prism in one mesh and node named "Cone", with normals and
// texture coordinates and no material (the scene brings its own glass). Each face is split into a grid
// so the glass has enough vertices to bend light smoothly.
// Run from desktop/frontend, whose node_modules hold the package.
import { createRequire } from "node:module";
import path from "node:path";

const require = createRequire(path.join(process.cwd(), "package.json"));
const { Document, NodeIO } = require("@gltf-transform/core");

const out = process.argv[2];
const SEGMENTS = 8;
// Across −0.82…0.82, high −0.48…0.94, deep −0.25…0.70.
const corners = [
  [0, 0.94],
  [-0.82, -0.48],
  [0.82, -0.48],
];
const zNear = 0.7;
const zFar = -0.25;

const positions = [];
const normals = [];
const uvs = [];
const indices = [];

// A grid over origin + u·edgeU + v·edgeV, facing edgeV × edgeU: its triangles turn counter-clockwise seen
// from that side, which is what the renderer takes for a front face.
function quadGrid(origin, edgeU, edgeV) {
  const normal = normalise(cross(edgeV, edgeU));
  const base = positions.length / 3;
  for (let j = 0; j <= SEGMENTS; j += 1) {
    for (let i = 0; i <= SEGMENTS; i += 1) {
      const u = i / SEGMENTS;
      const v = j / SEGMENTS;
      positions.push(...origin.map((o, k) => o + edgeU[k] * u + edgeV[k] * v));
      normals.push(...normal);
      uvs.push(u, v);
    }
  }
  const row = SEGMENTS + 1;
  for (let j = 0; j < SEGMENTS; j += 1) {
    for (let i = 0; i < SEGMENTS; i += 1) {
      const a = base + j * row + i;
      indices.push(a, a + row, a + 1, a + 1, a + row, a + row + 1);
    }
  }
}

function cross(a, b) {
  return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}

function normalise(v) {
  const l = Math.hypot(...v);
  return v.map((x) => x / l);
}

// The three sides. The corners run counter-clockwise seen from the front, so depth × along (from
// the front face backwards) points out of the prism.
for (let s = 0; s < 3; s += 1) {
  const [x0, y0] = corners[s];
  const [x1, y1] = corners[(s + 1) % 3];
  const origin = [x0, y0, zNear];
  const along = [x1 - x0, y1 - y0, 0];
  const depth = [0, 0, zFar - zNear];
  quadGrid(origin, along, depth);
}

// The two triangular ends.
for (const [z, facing] of [[zNear, 1], [zFar, -1]]) {
  const base = positions.length / 3;
  const order = facing > 0 ? [0, 1, 2] : [0, 2, 1];
  for (const k of order) {
    positions.push(corners[k][0], corners[k][1], z);
    normals.push(0, 0, facing);
    uvs.push((corners[k][0] + 0.82) / 1.64, (corners[k][1] + 0.48) / 1.42);
  }
  indices.push(base, base + 1, base + 2);
}

const doc = new Document();
const buffer = doc.createBuffer();
const attribute = (type, array) => doc.createAccessor().setType(type).setArray(array).setBuffer(buffer);
const primitive = doc
  .createPrimitive()
  .setAttribute("POSITION", attribute("VEC3", new Float32Array(positions)))
  .setAttribute("NORMAL", attribute("VEC3", new Float32Array(normals)))
  .setAttribute("TEXCOORD_0", attribute("VEC2", new Float32Array(uvs)))
  .setIndices(attribute("SCALAR", new Uint16Array(indices)));
const mesh = doc.createMesh("Cone").addPrimitive(primitive);
const node = doc.createNode("Cone").setMesh(mesh);
doc.createScene("Scene").addChild(node);
await new NodeIO().write(out, doc);
