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
  await op(app, "hydrateWallpaper()");
  return app;
}

const state = (app) => app.run(`arguments[0](${hooks}.getWallpaperState())`);

// Runs one of the store's operations in the page; a rejection fails the test with its text.
async function op(app, call) {
  const result = await app.run(
    `const done = arguments[0]; Promise.resolve().then(() => ${hooks}.${call}).then(() => done("ok"), (e) => done("error: " + (e && e.message)))`,
  );
  assert.equal(result, "ok", call);
}

async function waitForCanvas(app, testId) {
  await app.waitFor(async () => (await app.run(`arguments[0](!!document.querySelector('[data-testid="${testId}"] canvas'))`)) === true, `the ${testId} canvas`);
}

async function quit(app) {
  assert.deepEqual(await app.quit(), { code: 0, signal: null }, "the program ends cleanly");
}

test("wallpapers in the real program", { timeout: 240_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-wallpaper-"));
  t.after(() => fs.rmSync(dataHome, { recursive: true, force: true }));

  let app = await start(dataHome);
  try {
    assert.equal((await state(app)).kind, "v02");

    await t.test("the prism scene draws", async () => {
      await op(app, `setWallpaperPreset("prism")`);
      await waitForCanvas(app, "prism-scene");
      await sleep(3000);
      const win = await app.waitFor(() => findXWindow("Corvantis"), "the main window");
      const file = screenshotWindow(win.id, "desktop-wallpaper-prism.png");
      assert.ok(fs.statSync(file).size > 10_000);
    });

    await t.test("the fluted-glass video plays", async () => {
      // Where the web view draws without a GPU the page moves as under reduced motion and the video stands
      // on its first frame; the mark is taken off here, so that the web view's media stack is what is tried.
      const [, software] = await app.call("shell:webview.draws_in_software");
      const marked = `arguments[0](document.documentElement.getAttribute("data-motion") === "reduced")`;
      await app.waitFor(async () => (await app.run(marked)) === software, "the page's reduced-motion mark");
      await app.run(`document.documentElement.removeAttribute("data-motion"); arguments[0](null)`);
      // The scene makes its video element off the page; note it as it is made.
      await app.run(`
        window.__videos = [];
        const make = document.createElement.bind(document);
        document.createElement = (name, ...rest) => {
          const el = make(name, ...rest);
          if (String(name).toLowerCase() === "video") window.__videos.push(el);
          return el;
        };
        arguments[0](null);`);
      await op(app, `setWallpaperPreset("fluted-12")`);
      const first = await app.waitFor(
        async () => {
          const at = await app.run(`arguments[0](window.__videos[0] ? window.__videos[0].currentTime : 0)`);
          return at > 0 ? at : null;
        },
        "the video to start",
        60_000,
      );
      // The video loops, and its time starts again from nought at its end: how far it went is read around
      // the loop, and a jump back is no progress.
      await app.waitFor(
        async () => {
          const [at, length] = await app.run(`arguments[0]([window.__videos[0].currentTime, window.__videos[0].duration])`);
          const went = (at - first + length) % length;
          return went >= 0.5 && went < length / 2 ? true : null;
        },
        "the video's time to advance",
        60_000,
      );
      const win = findXWindow("Corvantis");
      screenshotWindow(win.id, "desktop-wallpaper-fluted-12.png");
    });

    // An image of the user's, stored the way the picker stores its cropped JPEG.
    await app.run(`
      const canvas = document.createElement("canvas");
      canvas.width = 64; canvas.height = 96;
      const g = canvas.getContext("2d");
      g.fillStyle = "#d04010"; g.fillRect(0, 0, 64, 96);
      canvas.toBlob((blob) => arguments[0]((window.__picture = blob) && null), "image/jpeg", 0.9);`);
    await op(app, "setCustomWallpaper(window.__picture)");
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
    const size = await app.waitFor(async () => {
      const [w, h] = await app.run(
        `const img = document.querySelector(".background-wallpaper"); arguments[0]([img?.naturalWidth ?? 0, img?.naturalHeight ?? 0])`,
      );
      return w > 0 ? [w, h] : null;
    }, "the image to load");
    assert.deepEqual(size, [64, 96]);
    await op(app, `setWallpaperPreset("fluted-3")`);
    await quit(app);
  } finally {
    await app.close();
  }

  app = await start(dataHome);
  try {
    const kept = await state(app);
    assert.equal(kept.kind, "fluted-3", "a chosen preset survives a restart");
    assert.equal(kept.customUri, null);
    await waitForCanvas(app, "fluted-glass");
    await sleep(1500);
    screenshotWindow(findXWindow("Corvantis").id, "desktop-wallpaper-fluted-3.png");
    await quit(app);
  } finally {
    await app.close();
  }
});
