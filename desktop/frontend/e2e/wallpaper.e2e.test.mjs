// The wallpapers of the built front end in headless Chromium (WebGL on its software renderer): the prism
// scene behind the signed-out headline, all twelve fluted-glass presets (the twelfth with its video
// running), the unfocused window, and a switch between two fluted presets. Saves screenshots.
import { after, afterEach, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { launchBrowser, SCREENSHOTS, serveDist, WEBGL_ARGS } from "./browser.mjs";

let server;
let browser;
before(async () => {
  server = await serveDist();
  // Small, so that the software renderer keeps up on a busy machine.
  browser = await launchBrowser({ viewport: { width: 880, height: 560 } }, WEBGL_ARGS);
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const openPages = new Set();
afterEach(async () => {
  // A scene left running on a failed test would slow every later one.
  for (const page of openPages) await page.close().catch(() => {});
  openPages.clear();
});

async function openWith(kind, { reducedMotion = false } = {}) {
  const page = await browser.context.newPage();
  openPages.add(page);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  if (reducedMotion) await page.emulateMedia({ reducedMotion: "reduce" });
  // WebGL contexts made and lost, counted from the page's side.
  await page.addInitScript((stored) => {
    localStorage.setItem("corvantis.wallpaper.v1", JSON.stringify({ v: 1, kind: stored, preset: stored, customUri: null }));
    localStorage.setItem("corvantis.wallpaper.appVersion", "0.1.49");
    const seen = (window.__contexts = { made: 0, lost: 0 });
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
      const had = this.__hasContext;
      const context = getContext.call(this, type, ...rest);
      if (context && /webgl/.test(type) && !had) {
        this.__hasContext = true;
        seen.made += 1;
        this.addEventListener("webglcontextlost", () => (seen.lost += 1));
      }
      return context;
    };
  }, kind);
  await page.goto(`${server.origin}/index.html`);
  await page.getByTestId("main-app").waitFor();
  return { page, errors };
}

// How much the picture varies: 0 for a flat one.
function spread(file, crop) {
  const args = [file];
  if (crop) args.push("-crop", crop, "+repage");
  return Number(execFileSync("convert", [...args, "-colorspace", "gray", "-format", "%[fx:standard_deviation]", "info:"], { encoding: "utf8" }));
}

function differingPixels(a, b) {
  try {
    execFileSync("compare", ["-metric", "AE", "-fuzz", "2%", a, b, "null:"], { stdio: ["ignore", "ignore", "pipe"] });
    return 0;
  } catch (e) {
    return Number(String(e.stderr).trim().split(/\s/)[0]);
  }
}

const LIMIT = { timeout: 120_000 };

test("the prism scene behind the signed-out headline", LIMIT, async () => {
  const { page, errors } = await openWith("prism");
  await page.locator('[data-testid="prism-scene"] canvas').waitFor();
  const headline = page.locator(".center-hero-chat .auth-prism-headline");
  assert.equal(await headline.getAttribute("aria-label"), "BUILD SOMETHING GREAT");
  // Typing has begun; the clock of the whole cycle is the unit tests' business.
  await page.waitForFunction(() => document.querySelector(".auth-prism-headline span")?.textContent.startsWith("BUI"), null, { timeout: 60_000 });
  await page.waitForTimeout(2000);
  const file = path.join(SCREENSHOTS, "wallpaper-prism.png");
  await page.screenshot({ path: file });
  // The model came from the program's own files, and nothing else was asked for.
  const requested = await page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name));
  assert.ok(requested.some((u) => u.endsWith("/gltf/prism.glb")));
  assert.deepEqual(requested.filter((u) => !u.startsWith(server.origin)), []);
  // The scene is dark by design (faint glass and stars under the veil): its WebGL context is the check.
  assert.ok(await page.evaluate(() => window.__contexts.made >= 1), "the scene has its WebGL context");
  assert.ok(fs.statSync(file).size > 10_000);
  assert.deepEqual(errors, []);
  await page.close();
});

test("the prism scene under reduced motion shows the whole headline at once", LIMIT, async () => {
  const { page, errors } = await openWith("prism", { reducedMotion: true });
  await page.locator('[data-testid="prism-scene"][data-reduced-motion="true"] canvas').waitFor();
  assert.equal(await page.locator(".auth-prism-headline span").first().textContent(), "BUILD SOMETHING GREAT");
  assert.equal(await page.locator(".auth-prism-headline__caret").isVisible(), false);
  await page.waitForTimeout(1500);
  await page.screenshot({ path: path.join(SCREENSHOTS, "wallpaper-prism-reduced-motion.png") });
  assert.deepEqual(errors, []);
  await page.close();
});

for (let n = 1; n <= 12; n += 1) {
  test(`fluted preset ${n}`, LIMIT, async () => {
    const { page, errors } = await openWith(`fluted-${n}`);
    await page.locator('[data-testid="fluted-glass"] canvas').waitFor();
    await page.waitForTimeout(n === 12 ? 2500 : 1000);
    const file = path.join(SCREENSHOTS, `wallpaper-fluted-${n}.png`);
    await page.screenshot({ path: file });
    assert.ok(spread(file, "560x440+300+80") > 0.01, "the glass and its picture show");
    if (n === 12) {
      // The video runs: the ribs stand over moving lines.
      await page.waitForTimeout(1000);
      const later = path.join(SCREENSHOTS, "wallpaper-fluted-12-later.png");
      await page.screenshot({ path: later });
      assert.ok(differingPixels(file, later) > 1000, "the picture moved");
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test("switching fluted-3 to fluted-4 makes a new WebGL context and loses the old one", LIMIT, async () => {
  const { page, errors } = await openWith("fluted-3");
  await page.locator('[data-testid="fluted-glass"] canvas').waitFor();
  await page.waitForFunction(() => window.__contexts.made === 1);
  const before = await page.locator('[data-testid="fluted-glass"] canvas').elementHandle();
  await page.evaluate(() => window.__corvantisTestHooks.wallpaper.setWallpaperPreset("fluted-4"));
  await page.waitForFunction(() => window.__contexts.made === 2 && window.__contexts.lost === 1);
  assert.equal(await before.evaluate((c) => c.isConnected), false);
  assert.equal(await page.locator('[data-testid="fluted-glass"] canvas').count(), 1);
  assert.deepEqual(errors, []);
  await page.close();
});

test("an unfocused window hides scenes but keeps pictures, over a black interface", LIMIT, async () => {
  const { page } = await openWith("fluted-5");
  await page.locator('[data-testid="fluted-glass"] canvas').waitFor();
  const look = () =>
    page.evaluate(() => ({
      scene: getComputedStyle(document.querySelector(".background-shader")).display,
      root: getComputedStyle(document.querySelector(".app-root")).backgroundColor,
    }));
  assert.deepEqual(await look(), { scene: "block", root: "rgba(0, 0, 0, 0)" });
  await page.evaluate(() => document.body.classList.add("window-unfocused"));
  assert.deepEqual(await look(), { scene: "none", root: "rgb(0, 0, 0)" });
  await page.evaluate(() => window.__corvantisTestHooks.wallpaper.setWallpaperPreset("auth"));
  const picture = page.locator(".background-wallpaper");
  await picture.waitFor();
  assert.equal(await picture.isVisible(), true);
  assert.ok(await picture.evaluate((img) => img.src.includes("/assets/Auth_v5")));
  await page.close();
});
