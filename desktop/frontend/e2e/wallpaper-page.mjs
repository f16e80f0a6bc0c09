// Shared by the wallpaper files run in headless Chromium (WebGL on its software renderer): one browser
// per file, a page per test opened on a stored wallpaper, counters of what WebGL did, and picture maths.
import { after, afterEach, before } from "node:test";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { launchBrowser, SCREENSHOTS, serveDist, WEBGL_ARGS } from "./browser.mjs";

export { SCREENSHOTS };
export const LIMIT = { timeout: 120_000 };

// Counts WebGL contexts made and lost, draw calls, and uploads of pictures and video frames, from the
// page's side. The first upload of a picture marks the draw count, so "drawn since" means drawn with it.
function countWebGl({ stored, theme }) {
  if (theme) localStorage.setItem("corvantis-desktop-theme-mode", theme);
  localStorage.setItem("corvantis.wallpaper.v1", JSON.stringify({ v: 1, kind: stored, preset: stored, customUri: null }));
  localStorage.setItem("corvantis.wallpaper.appVersion", "0.1.49");
  const seen = (window.__contexts = { made: 0, lost: 0, frames: 0, draws: 0, drawsAtMedia: null, videoTime: null, videoPlayed: 0 });
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    requestFrame((now) => {
      seen.frames += 1;
      callback(now);
    });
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
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
    for (const name of ["drawArrays", "drawElements"]) {
      const original = proto[name];
      proto[name] = function (...args) {
        seen.draws += 1;
        return original.apply(this, args);
      };
    }
    for (const name of ["texImage2D", "texSubImage2D"]) {
      const original = proto[name];
      proto[name] = function (...args) {
        const source = args[args.length - 1];
        const video = source instanceof HTMLVideoElement;
        if (video || source instanceof HTMLImageElement || source instanceof ImageBitmap) {
          seen.drawsAtMedia ??= seen.draws;
          if (video) {
            // Time played, counted on through the loop's restart at its end; a jump back is none.
            const [at, length] = [source.currentTime, source.duration];
            const step = seen.videoTime === null ? 0 : (at - seen.videoTime + length) % length;
            if (step < length / 2) seen.videoPlayed += step;
            seen.videoTime = at;
          }
        }
        return original.apply(this, args);
      };
    }
  }
}

/** One browser for the file; `open(kind)` gives a page showing that stored wallpaper. */
export function wallpaperBrowser() {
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
  return {
    origin: () => server.origin,
    async open(kind, { reducedMotion = false, theme = null } = {}) {
      const page = await browser.context.newPage();
      openPages.add(page);
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
      if (reducedMotion) await page.emulateMedia({ reducedMotion: "reduce" });
      await page.addInitScript(countWebGl, { stored: kind, theme });
      await page.goto(`${server.origin}/index.html`);
      await page.getByTestId("main-app").waitFor();
      return { page, errors };
    },
  };
}

/** Waits until `frames` more draw calls ran after the wallpaper's picture reached WebGL. */
export async function drawnWithPicture(page, frames = 2) {
  await page.waitForFunction(
    (n) => {
      const c = window.__contexts;
      return c.drawsAtMedia !== null && c.draws - c.drawsAtMedia >= n;
    },
    frames,
    { timeout: 60_000 },
  );
}

/** Waits until `count` more animation frames ran from now (a frame of the scene starts after each). */
export async function framesFromNow(page, count) {
  const start = await page.evaluate(() => window.__contexts.frames);
  await page.waitForFunction((n) => window.__contexts.frames > n, start + count, { timeout: 60_000 });
}

/** Waits until a draw call ran from now. */
export async function drawnFromNow(page) {
  const start = await page.evaluate(() => window.__contexts.draws);
  await page.waitForFunction((n) => window.__contexts.draws > n, start, { timeout: 60_000 });
}

function gray(file, crop, measure) {
  const args = [file];
  if (crop) args.push("-crop", crop, "+repage");
  return Number(execFileSync("convert", [...args, "-colorspace", "gray", "-format", `%[fx:${measure}]`, "info:"], { encoding: "utf8" }));
}

/** How much the picture varies: 0 for a flat one. */
export const spread = (file, crop) => gray(file, crop, "standard_deviation");

export function differingPixels(a, b) {
  try {
    execFileSync("compare", ["-metric", "AE", "-fuzz", "2%", a, b, "null:"], { stdio: ["ignore", "ignore", "pipe"] });
    return 0;
  } catch (e) {
    return Number(String(e.stderr).trim().split(/\s/)[0]);
  }
}
