// The fluted-glass shader against reference arithmetic (e2e/fluted-render/reference.mjs), in headless
// Chromium: renders of a synthetic picture whose red channel counts columns show where each pixel read
// the picture, so the rib coordinate and the slopes can be checked pixel by pixel; its black-and-white
// rows show the vertical blur's weights.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { FRONTEND, launchBrowser, patience, serveFolder, WEBGL_ARGS } from "./browser.mjs";
import { blurTaps, mediaCoordinate, refractionOffset, ribCoordinate } from "./fluted-render/reference.mjs";

const SIZE = 256;
let outDir;
let server;
let browser;
let page;

before(async () => {
  const { build } = await import("vite");
  outDir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-fluted-render-"));
  await build({
    configFile: false,
    root: path.join(FRONTEND, "e2e/fluted-render"),
    base: "./",
    logLevel: "warn",
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, target: "es2022", chunkSizeWarningLimit: 8192 },
  });
  server = await serveFolder(outDir);
  browser = await launchBrowser({}, WEBGL_ARGS);
  page = await browser.context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.waitForFunction(() => document.title === "ready");
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (outDir) fs.rmSync(outDir, { recursive: true, force: true });
});

const GLASS = {
  angle: -22,
  size: 0.9,
  distortion: 1,
  refraction: 8,
  highlights: 0,
  shadows: 0,
  blur: 0,
  grainMixing: 0,
  grainOverlay: 0,
  edgeSoftness: 0,
  edges: 0,
  speed: 0,
};

const render = (settings) => page.evaluate((s) => window.renderFluted(s), settings);
const at = (pixels, px, py, channel) => pixels[(py * SIZE + px) * 4 + channel];

for (const [shape, pattern, profileExponent] of [
  ["Prism", "Lines", 1],
  ["Lens", "Zigzag", 2],
  ["Contour", "Lines", 1.5],
  ["Contour", "Zigzag", 3],
]) {
  test(`${shape} ribs over ${pattern}: each pixel reads the picture where the reference says`, { timeout: patience(60_000) }, async () => {
    const settings = { ...GLASS, shape, pattern, profileExponent };
    const pixels = await render(settings);
    const ribAt = (px, py) => ribCoordinate(mediaCoordinate(px, py, SIZE), settings);
    // The profile's softening widens with the rib coordinate's change across a pixel (away from the
    // ribs' edges, where that change wraps).
    const wrapped = (a, b) => Math.min(Math.abs(a - b), 1 - Math.abs(a - b));
    const readAt = (px, py) => {
      const m = mediaCoordinate(px, py, SIZE);
      const x = ribCoordinate(m, settings);
      const footprint = wrapped(ribAt(px + 1, py), x) + wrapped(ribAt(px, py + 1), x);
      const soft = Math.max(0.2, footprint) + 0.2 * (1 - settings.size);
      const [dx, dy] = refractionOffset(x, settings, soft);
      return { x, footprint, md: [m[0] - dx, m[1] - dy] };
    };
    let checked = 0;
    const misses = [];
    for (let py = 2; py < SIZE - 1; py += 3) {
      for (let px = 2; px < SIZE - 1; px += 3) {
        const { x, md, footprint } = readAt(px, py);
        if (x < 0.08 || x > 0.92) continue;
        // The shader takes the footprint over 2 × 2 pixel blocks; near the 0.2 floor of the softening
        // that may differ from this estimate, which moves only the faded rims of Prism and Lens ribs.
        if (settings.shape !== "Contour" && footprint > 0.15 && (x < 0.3 || x > 0.7)) continue;
        // The picture fades out towards its own border over twice the pixel's footprint; where that
        // footprint is wide (steep slopes), the colour is not the plain reading.
        const right = readAt(px + 1, py).md;
        const up = readAt(px, py + 1).md;
        const ax = 2 * (Math.abs(right[0] - md[0]) + Math.abs(up[0] - md[0]));
        const ay = 2 * (Math.abs(right[1] - md[1]) + Math.abs(up[1] - md[1]));
        const margin = (v, a) => Math.min(v, 1 - v) - a;
        if (margin(md[0], ax) < 0.05 || margin(md[1], ay) < 0.05) continue;
        checked += 1;
        const read = (at(pixels, px, py, 0) + 0.5) / SIZE;
        if (Math.abs(read - md[0]) > 3 / SIZE) misses.push({ px, py, x: +x.toFixed(3), expected: +md[0].toFixed(4), read: +read.toFixed(4) });
      }
    }
    assert.ok(checked > 1000, `enough pixels to compare (${checked})`);
    assert.ok(
      misses.length <= checked * 0.03,
      `${misses.length} of ${checked} pixels read elsewhere: ${JSON.stringify(misses.filter((_, i) => i % Math.ceil(misses.length / 12) === 0))}`,
    );
  });
}

test("a profile exponent below 1 behaves as 1", { timeout: patience(60_000) }, async () => {
  const half = await render({ ...GLASS, shape: "Prism", pattern: "Lines", profileExponent: 0.5 });
  const one = await render({ ...GLASS, shape: "Prism", pattern: "Lines", profileExponent: 1 });
  assert.deepEqual(half, one);
  const two = await render({ ...GLASS, shape: "Prism", pattern: "Lines", profileExponent: 2 });
  assert.notDeepEqual(two, one);
});

// The picture's level of detail is 0.6: 40 % of full size and 60 % of the half-size copy, filtered linearly.
function stepSample(t) {
  const level = (rows) => {
    const c = t * rows - 0.5;
    const lo = Math.floor(c);
    const f = c - lo;
    const texel = (r) => (Math.min(rows - 1, Math.max(0, r)) < rows / 2 ? 1 : 0);
    return texel(lo) * (1 - f) + texel(lo + 1) * f;
  };
  return 0.4 * level(SIZE) + 0.6 * level(SIZE / 2);
}

test("the vertical blur weighs its taps as the reference does", { timeout: patience(60_000) }, async () => {
  const blur = 0.1; // sigma 5 px: the centre and five pairs of taps
  const pixels = await render({ ...GLASS, shape: "Contour", pattern: "Lines", distortion: 0, blur });
  const taps = blurTaps(50 * blur);
  assert.equal(taps.length, 11);
  const total = taps.reduce((sum, [, w]) => sum + w, 0);
  const px = 128;
  for (let py = 96; py < 160; py += 1) {
    const [, my] = mediaCoordinate(px, py, SIZE);
    const expected = taps.reduce((sum, [offset, w]) => sum + w * stepSample(my + offset / SIZE), 0) / total;
    const read = at(pixels, px, py, 1) / 255;
    assert.ok(Math.abs(read - expected) < 0.02, `row ${py}: read ${read.toFixed(3)}, reference ${expected.toFixed(3)}`);
  }
});
