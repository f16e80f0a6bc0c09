// The wallpapers of the built front end in headless Chromium (WebGL on its software renderer): the prism
// scene behind the signed-out headline, the unfocused window, the interface over the wallpaper in both
// themes, and a switch between two fluted presets. Saves screenshots. The twelve fluted presets have a
// file of their own.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { patience } from "./browser.mjs";
import { drawnWithPicture, framesFromNow, LIMIT, SCREENSHOTS, wallpaperBrowser } from "./wallpaper-page.mjs";

const wallpaper = wallpaperBrowser();

test("the prism scene behind the signed-out headline", LIMIT, async () => {
  const { page, errors } = await wallpaper.open("prism");
  await page.locator('[data-testid="prism-scene"] canvas').waitFor();
  const headline = page.locator(".center-hero-chat .auth-prism-headline");
  assert.equal(await headline.getAttribute("aria-label"), "BUILD SOMETHING GREAT");
  // Typing has begun; the clock of the whole cycle is the unit tests' business.
  await page.waitForFunction(() => document.querySelector(".auth-prism-headline span")?.textContent.startsWith("BUI"), null, { timeout: patience(60_000) });
  // Past the prism's 1.5 s intro, and a frame drawn since.
  await page.waitForFunction(() => performance.now() > 2500, null, { timeout: patience(60_000) });
  await framesFromNow(page, 2);
  const file = path.join(SCREENSHOTS, "wallpaper-prism.png");
  await page.screenshot({ path: file });
  // The model came from the program's own files, and nothing else was asked for.
  const requested = await page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name));
  assert.ok(requested.some((u) => u.endsWith("/gltf/prism.glb")));
  assert.deepEqual(
    requested.filter((u) => !u.startsWith(wallpaper.origin())),
    [],
  );
  // The scene is dark by design (faint glass and stars under the veil): its WebGL context is the check;
  // the model's faces are checked where it is made.
  assert.ok(await page.evaluate(() => window.__contexts.made >= 1), "the scene has its WebGL context");
  assert.ok(fs.statSync(file).size > 10_000);

  assert.deepEqual(errors, []);
  await page.close();
});

test("the prism scene under reduced motion shows the whole headline at once", LIMIT, async () => {
  const { page, errors } = await wallpaper.open("prism", { reducedMotion: true });
  await page.locator('[data-testid="prism-scene"][data-reduced-motion="true"] canvas').waitFor();
  assert.equal(await page.locator(".auth-prism-headline span").first().textContent(), "BUILD SOMETHING GREAT");
  assert.equal(await page.locator(".auth-prism-headline__caret").isVisible(), false);
  await framesFromNow(page, 2);
  await page.screenshot({ path: path.join(SCREENSHOTS, "wallpaper-prism-reduced-motion.png") });
  assert.deepEqual(errors, []);
  await page.close();
});

test("switching fluted-3 to fluted-4 makes a new WebGL context and loses the old one", LIMIT, async () => {
  const { page, errors } = await wallpaper.open("fluted-3");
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

const look = (page) =>
  page.evaluate(() => ({
    scene: getComputedStyle(document.querySelector(".background-shader")).display,
    root: getComputedStyle(document.querySelector(".app-root")).backgroundColor,
    text: getComputedStyle(document.querySelector(".app-root")).color,
  }));

test("the interface lets the wallpaper through in both themes", LIMIT, async () => {
  for (const theme of ["dark", "light"]) {
    const { page, errors } = await wallpaper.open("fluted-5", { theme });
    await page.locator('[data-testid="fluted-glass"] canvas').waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains("dark")), theme === "dark");
    assert.deepEqual(await look(page), { scene: "block", root: "rgba(0, 0, 0, 0)", text: "rgb(255, 255, 255)" }, theme);
    await drawnWithPicture(page);
    await page.screenshot({ path: path.join(SCREENSHOTS, `wallpaper-interface-${theme}.png`) });
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test("an unfocused window hides scenes but keeps pictures, over a black interface", LIMIT, async () => {
  for (const theme of ["dark", "light"]) {
    const { page } = await wallpaper.open("fluted-5", { theme });
    await page.locator('[data-testid="fluted-glass"] canvas').waitFor();
    await page.evaluate(() => document.body.classList.add("window-unfocused"));
    assert.deepEqual(await look(page), { scene: "none", root: "rgb(0, 0, 0)", text: "rgb(255, 255, 255)" }, theme);
    await page.evaluate(() => window.__corvantisTestHooks.wallpaper.setWallpaperPreset("auth"));
    const picture = page.locator(".background-wallpaper");
    await picture.waitFor();
    assert.equal(await picture.isVisible(), true);
    assert.ok(await picture.evaluate((img) => img.src.includes("/assets/Auth_v5")));
    await page.close();
  }
});
