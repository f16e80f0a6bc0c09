// The orb's renderings in headless Chromium (WebGL on its software renderer): the flat wave glow against
// the reference arithmetic of e2e/orb-render/reference.mjs, read back pixel by pixel, and the lens scene
// with every request off this page's own server refused.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { FRONTEND, launchBrowser, patience, SCREENSHOTS, serveFolder, WEBGL_ARGS } from "./browser.mjs";
import { glowPixel } from "./orb-render/reference.mjs";

const LIMIT = { timeout: patience(120_000) };
let outDir;
let server;
let browser;

before(async () => {
  const [{ build }, { default: react }] = await Promise.all([import("vite"), import("@vitejs/plugin-react")]);
  outDir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-orb-render-"));
  await build({
    configFile: false,
    root: path.join(FRONTEND, "e2e/orb-render"),
    base: "./",
    logLevel: "warn",
    plugins: [react()],
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, target: "es2022", chunkSizeWarningLimit: 8192 },
  });
  // The model where the orb asks for it, as the program's asset table serves it.
  fs.copyFileSync(path.join(FRONTEND, "public/lens-transformed.glb"), path.join(outDir, "lens-transformed.glb"));
  server = await serveFolder(outDir);
  browser = await launchBrowser({ viewport: { width: 200, height: 200 } }, WEBGL_ARGS);
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (outDir) fs.rmSync(outDir, { recursive: true, force: true });
});

// A page of the render build; requests that leave its server are refused and listed.
async function openPage({ refuse = () => false } = {}) {
  const page = await browser.context.newPage();
  const left = [];
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.route("**/*", (route) => {
    const url = route.request().url();
    if (!url.startsWith(server.origin)) {
      left.push(url);
      return route.abort();
    }
    return refuse(url) ? route.fulfill({ status: 404, body: "gone" }) : route.continue();
  });
  await page.goto(`${server.origin}/index.html`);
  await page.waitForFunction(() => document.title === "ready");
  return { page, left, errors };
}

const SIZE = 96;

for (const [time, motion] of [
  [0, 0],
  [3.7, 0.35],
  [12.5, 0.8],
]) {
  test(`the flat glow at time ${time} with motion ${motion} is the reference's, pixel by pixel`, LIMIT, async () => {
    const { page } = await openPage();
    const pixels = await page.evaluate((o) => window.renderFlat(o), { size: SIZE, time, motion });
    await page.close();
    const misses = [];
    let lit = 0;
    let inFade = 0;
    for (let py = 0; py < SIZE; py += 1) {
      for (let px = 0; px < SIZE; px += 1) {
        const at = (py * SIZE + px) * 4;
        const read = pixels.slice(at, at + 4);
        const { colour, alpha, radial } = glowPixel(px, py, SIZE, SIZE, time, motion);
        const expected = [...colour, alpha].map((c) => c * 255);
        if (read.some((v, k) => Math.abs(v - expected[k]) > 3)) misses.push({ px, py, read, expected: expected.map(Math.round) });
        // Premultiplied: alpha is the largest channel, never more.
        if (read[3] !== Math.max(read[0], read[1], read[2]) && Math.abs(read[3] - Math.max(read[0], read[1], read[2])) > 1)
          misses.push({ px, py, read, why: "alpha is not the largest channel" });
        if (radial >= 0.5251) assert.deepEqual(read, [0, 0, 0, 0], `pixel ${px},${py} lies past the fade (radius ${radial.toFixed(3)})`);
        if (read[3] > 0) lit += 1;
        if (radial > 0.16 && radial < 0.52 && read[3] > 0) inFade += 1;
      }
    }
    assert.ok(lit > 200, `the glow shows (${lit} lit pixels)`);
    assert.ok(inFade > 50, `the glow reaches into the fade (${inFade} pixels)`);
    assert.ok(misses.length <= 2, `${misses.length} pixels differ from the reference: ${JSON.stringify(misses.slice(0, 6))}`);
  });
}

test("the lens scene draws with every request off the page refused, and no fall-back shows", LIMIT, async () => {
  const { page, left, errors } = await openPage();
  // A WebGL canvas's frame can be read back only until it is shown, unless its context keeps it: read at
  // any other moment, a drawn scene reads as empty. Whether the poll below runs before or after the
  // scene's own frame callback depends on the machine (on two cores it never came after), so the
  // scene's context is asked to keep its last frame; what it draws does not change.
  await page.evaluate(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, attributes) {
      return getContext.call(this, type, type.startsWith("webgl") ? { ...attributes, preserveDrawingBuffer: true } : attributes);
    };
  });
  await page.evaluate(() => window.mountLens());
  const orb = page.locator(".hero-lens-orb");
  await page.locator(".hero-lens-orb__r3f canvas").waitFor({ timeout: patience(60_000) });
  // Drawn: the glow's accent shows through the lens within a few frames.
  await page.waitForFunction(
    () => {
      const canvas = document.querySelector(".hero-lens-orb__r3f canvas");
      if (!canvas) return false;
      const probe = document.createElement("canvas");
      probe.width = canvas.width;
      probe.height = canvas.height;
      const ctx = probe.getContext("2d");
      ctx.drawImage(canvas, 0, 0);
      const data = ctx.getImageData(0, 0, probe.width, probe.height).data;
      let lit = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] > 60 && data[i + 3] > 60) lit += 1;
      return lit > 100;
    },
    null,
    { timeout: patience(60_000) },
  );
  await orb.screenshot({ path: path.join(SCREENSHOTS, "orb-lens.png") });
  assert.equal(await page.locator(".hero-lens-orb__shader").count(), 0);
  assert.deepEqual(left, []);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a lens model that does not load leaves the flat rendering in its place", LIMIT, async () => {
  const { page } = await openPage({ refuse: (url) => url.endsWith("/lens-transformed.glb") });
  await page.evaluate(() => window.mountLens());
  await page.locator(".hero-lens-orb__shader canvas").waitFor({ timeout: patience(60_000) });
  assert.equal(await page.locator(".hero-lens-orb__r3f").count(), 0);
  await page.close();
});
