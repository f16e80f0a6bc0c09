// @vitest-environment node
import { NodeIO } from "@gltf-transform/core";
import { describe, expect, test } from "vitest";
import { frontendBytes } from "../../test/frontendFiles.mjs";

type Vec = [number, number, number];
const sub = (a: Vec, b: Vec): Vec => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const dot = (a: Vec, b: Vec) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a: Vec, b: Vec): Vec => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const length = (a: Vec) => Math.hypot(...a);

// The orb's scene takes the "Cylinder" node's geometry as the lens; a model it cannot read whole (a
// compressed one would need a decoder from the network) would leave the main window on the flat orb.
describe("the committed lens model", async () => {
  const bytes = frontendBytes("public/lens-transformed.glb");
  const doc = await new NodeIO().readBinary(bytes);
  const root = doc.getRoot();

  test("is one uncompressed Cylinder node and mesh with positions, normals and one texture-coordinate set", () => {
    const json = JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + new DataView(bytes.buffer).getUint32(12, true))));
    expect(json.extensionsUsed ?? []).toEqual([]);
    expect(root.listNodes().map((n) => n.getName())).toEqual(["Cylinder"]);
    expect(root.listMeshes().map((m) => m.getName())).toEqual(["Cylinder"]);
    expect(root.listNodes()[0].getScale()).toEqual([1, 0.4016, 1]);
    const primitives = root.listMeshes()[0].listPrimitives();
    expect(primitives).toHaveLength(1);
    expect(primitives[0].getMode()).toBe(4); // triangles
    expect(primitives[0].listSemantics().sort()).toEqual(["NORMAL", "POSITION", "TEXCOORD_0"]);
  });

  test("is a lens of radius 1 about the y axis within y ±0.8867, its faces wound outwards", () => {
    const primitive = root.listMeshes()[0].listPrimitives()[0];
    const positions = primitive.getAttribute("POSITION")!;
    const normals = primitive.getAttribute("NORMAL")!;
    const indices = primitive.getIndices()!;
    const vertex = (i: number) => positions.getElement(i, [0, 0, 0]) as Vec;
    expect(positions.getMin([0, 0, 0])).toEqual([expect.closeTo(-1, 4), expect.closeTo(-0.8867, 4), expect.closeTo(-1, 4)]);
    expect(positions.getMax([0, 0, 0])).toEqual([expect.closeTo(1, 4), expect.closeTo(0.8867, 4), expect.closeTo(1, 4)]);
    const wrong: string[] = [];
    for (let i = 0; i < positions.getCount(); i += 1) {
      const [x, , z] = vertex(i);
      if (Math.hypot(x, z) > 1 + 1e-5) wrong.push(`vertex ${i} lies outside radius 1`);
      const n = normals.getElement(i, [0, 0, 0]) as Vec;
      if (Math.abs(length(n) - 1) > 1e-4) wrong.push(`vertex ${i} has a normal of length ${length(n)}`);
    }
    for (let t = 0; t < indices.getCount() / 3; t += 1) {
      const [a, b, c] = [0, 1, 2].map((k) => indices.getScalar(t * 3 + k));
      const face = cross(sub(vertex(b), vertex(a)), sub(vertex(c), vertex(a)));
      const centre = vertex(a).map((x, k) => (x + vertex(b)[k] + vertex(c)[k]) / 3) as Vec;
      if (length(face) === 0) wrong.push(`triangle ${t} is degenerate`);
      else if (dot(face, centre) <= 0) wrong.push(`triangle ${t} is wound inwards`);
    }
    expect(indices.getCount()).toBeGreaterThan(1000);
    expect(wrong.slice(0, 5)).toEqual([]);
  });
});
