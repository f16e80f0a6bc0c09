// Wallpapers in the real program: a chosen preset and a stored image of the user's each survive a
// restart, the prism scene draws in the program's web view, and the fluted-glass video plays there
// (through the web view's own media stack). Saves screenshots.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { findXWindow, launch, PROGRAM, screenshotWindow, sleep } from "./desktop-driver.mjs";

const hooks = "window.__corvantisTestHooks.wallpaper";

async function start(dataHome) {
  const app = await launch({ dataHome });
  await app.waitFor(async () => (await app.run(`arguments[0](!!window.__corvantisTestHooks?.wallpaper)`)) === true, "the wallpaper hooks");
  await app.run(`${hooks}.hydrateWallpaper().then(() => arguments[0](null))`);
  return app;
}

const state = (app) => app.run(`arguments[0](${hooks}.getWallpaperState())`);

async function quit(app) {
  await app.call("shell:process.exit", { code: 0 }).catch(() => {});
  const end = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r("timeout"), 15000).unref())]);
  assert.deepEqual(end, { code: 0, signal: null }, "the program ends cleanly");
}

test("wallpapers in the real program", { timeout: 240_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-wallpaper-"));
  t.after(() => fs.rmSync(dataHome, { recursive: true, force: true }));

  let app = await start(dataHome);
  try {
    assert.equal((await state(app)).kind, "v02");

    await t.test("the prism scene draws", async () => {
      await app.run(`${hooks}.setWallpaperPreset("prism").then(() => arguments[0](null))`);
      await app.waitFor(async () => (await app.run(`arguments[0](!!document.querySelector('[data-testid="prism-scene"] canvas'))`)) === true, "the prism canvas");
      await sleep(3000);
      const win = await app.waitFor(() => findXWindow("Corvantis"), "the main window");
      const file = screenshotWindow(win.id, "desktop-wallpaper-prism.png");
      assert.ok(fs.statSync(file).size > 10_000);
    });

    await t.test("the fluted-glass video plays", async () => {
      // The scene makes its video element off the page; note it as it is made.
      await app.run(`
        window.__videos = [];
        const make = document.createElement.bind(document);
        document.createElement = (name, ...rest) => {
          const el = make(name, ...rest);
          if (String(name).toLowerCase() === "video") window.__videos.push(el);
          return el;
        };
        ${hooks}.setWallpaperPreset("fluted-12").then(() => arguments[0](null));`);
      const first = await app.waitFor(async () => {
        const at = await app.run(`arguments[0](window.__videos[0] ? window.__videos[0].currentTime : 0)`);
        return at > 0 ? at : null;
      }, "the video to start", 60_000);
      await sleep(1500);
      const later = await app.run(`arguments[0](window.__videos[0].currentTime)`);
      assert.ok(later > first, `the video's time advances (${first} → ${later})`);
      const win = findXWindow("Corvantis");
      screenshotWindow(win.id, "desktop-wallpaper-fluted-12.png");
    });

    // An image of the user's, stored the way the picker stores its cropped JPEG.
    await app.run(`
      const canvas = document.createElement("canvas");
      canvas.width = 64; canvas.height = 96;
      const g = canvas.getContext("2d");
      g.fillStyle = "#d04010"; g.fillRect(0, 0, 64, 96);
      canvas.toBlob((blob) => ${hooks}.setCustomWallpaper(blob).then(() => arguments[0](null)), "image/jpeg", 0.9);`);
    assert.equal((await state(app)).kind, "custom");
    await quit(app);
  } finally {
    await app.close();
  }

  app = await start(dataHome);
  try {
    const kept = await state(app);
    assert.equal(kept.kind, "custom", "the user's image survives a restart");
    assert.equal(kept.preset, "fluted-12");
    const src = await app.waitFor(() => app.run(`arguments[0](document.querySelector(".background-wallpaper")?.src ?? null)`), "the image");
    assert.match(src, /^blob:/);
    const size = await app.run(`const img = document.querySelector(".background-wallpaper");
      (img.complete ? Promise.resolve() : new Promise((r) => (img.onload = r))).then(() => arguments[0]([img.naturalWidth, img.naturalHeight]))`);
    assert.deepEqual(size, [64, 96]);
    await app.run(`${hooks}.setWallpaperPreset("fluted-3").then(() => arguments[0](null))`);
    await quit(app);
  } finally {
    await app.close();
  }

  app = await start(dataHome);
  try {
    const kept = await state(app);
    assert.equal(kept.kind, "fluted-3", "a chosen preset survives a restart");
    assert.equal(kept.customUri, null);
    await app.waitFor(async () => (await app.run(`arguments[0](!!document.querySelector('[data-testid="fluted-glass"] canvas'))`)) === true, "the fluted canvas");
    await sleep(1500);
    screenshotWindow(findXWindow("Corvantis").id, "desktop-wallpaper-fluted-3.png");
    await quit(app);
  } finally {
    await app.close();
  }
});
