// The twelve fluted-glass presets of the built front end in headless Chromium, each drawn with its
// picture (the twelfth with its video running). Saves screenshots.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { patience } from "./browser.mjs";
import { differingPixels, drawnWithPicture, drawnFromNow, LIMIT, SCREENSHOTS, spread, wallpaperBrowser } from "./wallpaper-page.mjs";

const wallpaper = wallpaperBrowser();

for (let n = 1; n <= 12; n += 1) {
  test(`fluted preset ${n}`, LIMIT, async () => {
    const { page, errors } = await wallpaper.open(`fluted-${n}`);
    await page.locator('[data-testid="fluted-glass"] canvas').waitFor();
    await drawnWithPicture(page);
    const file = path.join(SCREENSHOTS, `wallpaper-fluted-${n}.png`);
    await page.screenshot({ path: file });
    assert.ok(spread(file, "560x440+300+80") > 0.01, "the glass and its picture show");
    if (n === 12) {
      // The video runs: the ribs stand over moving lines.
      const played = await page.evaluate(() => window.__contexts.videoPlayed);
      await page.waitForFunction((p) => window.__contexts.videoPlayed >= p + 0.5, played, { timeout: patience(60_000) });
      await drawnFromNow(page);
      const later = path.join(SCREENSHOTS, "wallpaper-fluted-12-later.png");
      await page.screenshot({ path: later });
      assert.ok(differingPixels(file, later) > 1000, "the picture moved");
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
}
