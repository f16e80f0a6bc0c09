// @vitest-environment node
import { NodeIO } from "@gltf-transform/core";
import { describe, expect, test } from "vitest";
import { frontendBytes } from "../../test/frontendFiles.mjs";

type Vec = [number, number, number];
const sub = (a: Vec, b: Vec): Vec => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const dot = (a: Vec, b: Vec) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a: Vec, b: Vec): Vec => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const length = (a: Vec) => Math.hypot(...a);

// The glass is drawn with back faces culled on its outer pass, so a face wound inwards all but vanishes.
describe("the committed prism model", () => {
  test("every face is wound outwards and its normals point away from the middle", async () => {
    const doc = await new NodeIO().readBinary(frontendBytes("public/gltf/prism.glb"));
    const node = doc
      .getRoot()
      .listNodes()
      .find((n) => n.getName() === "Cone");
    const primitive = node?.getMesh()?.listPrimitives()[0];
    const positions = primitive?.getAttribute("POSITION");
    const normals = primitive?.getAttribute("NORMAL");
    const indices = primitive?.getIndices();
    if (!positions || !normals || !indices) throw new Error("the model has no indexed Cone mesh with normals");

    const vertex = (i: number) => positions.getElement(i, [0, 0, 0]) as Vec;
    const normal = (i: number) => normals.getElement(i, [0, 0, 0]) as Vec;
    // A convex solid holds the mean of its vertices.
    const middle: Vec = [0, 0, 0];
    for (let i = 0; i < positions.getCount(); i += 1) vertex(i).forEach((x, k) => (middle[k] += x / positions.getCount()));

    const wrong: string[] = [];
    const triangles = indices.getCount() / 3;
    for (let t = 0; t < triangles; t += 1) {
      const [a, b, c] = [0, 1, 2].map((k) => indices.getScalar(t * 3 + k));
      const face = cross(sub(vertex(b), vertex(a)), sub(vertex(c), vertex(a)));
      const centre = vertex(a).map((x, k) => (x + vertex(b)[k] + vertex(c)[k]) / 3) as Vec;
      const outwards = sub(centre, middle);
      if (length(face) === 0) wrong.push(`triangle ${t} is degenerate`);
      else if (dot(face, outwards) <= 0) wrong.push(`triangle ${t} is wound inwards`);
      for (const v of [a, b, c]) {
        const n = normal(v);
        if (Math.abs(length(n) - 1) > 1e-4) wrong.push(`vertex ${v} has a normal of length ${length(n)}`);
        else if (dot(n, face) / length(face) < 0.999) wrong.push(`vertex ${v} of triangle ${t} has a normal off its face`);
      }
    }
    expect(triangles).toBeGreaterThan(0);
    expect(wrong.slice(0, 5)).toEqual([]);
  });
});
