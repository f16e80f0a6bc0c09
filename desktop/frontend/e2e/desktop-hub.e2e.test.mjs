// The real program under X and a window manager, with the service stand-in on 127.0.0.1:8787: the account hub is a dialog in the
// program's own web view, driven with WebDriver's pointer and keys. The focus moves into it, Tab and
// Shift+Tab stay inside, the window's title-bar buttons are in reach and work while it is open, and
// Escape closes it with the focus back on the account button.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { clickElement, launch, PROGRAM, signIn, startDesktop, startServiceStandin } from "./desktop-driver.mjs";

const EMAIL = "desktop-hub@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");
const KEYS = { Tab: "\uE004", Escape: "\uE00C", Shift: "\uE008" };

// One key pressed through WebDriver's input actions, as the keyboard would, with Shift held when asked.
async function press(app, key, shift = false) {
  const strokes = [
    { type: "keyDown", value: KEYS[key] },
    { type: "keyUp", value: KEYS[key] },
  ];
  const actions = shift ? [{ type: "keyDown", value: KEYS.Shift }, ...strokes, { type: "keyUp", value: KEYS.Shift }] : strokes;
  await app.wd("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  await app.wd("DELETE", "/actions");
}

const inHub = (app) => app.run(`arguments[0](!!document.querySelector(".hub-sheet")?.contains(document.activeElement))`);

test("the account hub holds the focus and leaves the window's buttons in reach", { timeout: 180_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const standin = await startServiceStandin(t, { tokens: {}, accounts: { [EMAIL]: PASSWORD } });
  if (!standin) return;
  const desktop = await startDesktop();
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-e2e-hub-"));
  const dataHome = path.join(root, "data");
  const app = await launch({ dataHome, env: { DISPLAY: desktop.display } });
  try {
    await signIn(app, EMAIL, PASSWORD);
    await app.waitFor(async () => (await app.run(`arguments[0](!!document.querySelector(".account-button"))`)) === true, "the account button");
    await clickElement(app, ".account-button");
    await app.waitFor(async () => (await app.run(`arguments[0](!!document.querySelector(".hub-sheet .hub-panel"))`)) === true, "the hub");
    await app.waitFor(() => inHub(app), "the focus in the hub");

    const stops = await app.run(`arguments[0](document.querySelectorAll(".hub-sheet button:not(:disabled), .hub-sheet input, .hub-sheet textarea").length)`);
    for (let i = 0; i < stops + 2; i++) {
      await press(app, "Tab");
      assert.equal(await inHub(app), true, `Tab ${i + 1} left the hub`);
    }
    for (let i = 0; i < 3; i++) {
      await press(app, "Tab", true);
      assert.equal(await inHub(app), true, `Shift+Tab ${i + 1} left the hub`);
    }

    // Under the middle of each window button is the button itself, and it acts on the window.
    const covered = await app.run(`arguments[0]([...document.querySelectorAll("[data-window-button]")].flatMap((button) => {
      const r = button.getBoundingClientRect();
      const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return top?.closest("[data-window-button]") === button ? [] : [button.dataset.windowButton + " under " + top?.className];
    }))`);
    assert.deepEqual(covered, []);
    // The button's face follows the window once its size changes, as a user sees it: the second click
    // waits for the restore face, or it would ask to maximize again.
    const buttonSays = (state) => app.run(`arguments[0](document.querySelector('[data-window-button="maximize"]').dataset.maximized === "${state}")`);
    await clickElement(app, '[data-window-button="maximize"]');
    await app.waitFor(async () => (await app.call("shell:window.is_maximized"))[1] === true, "the window maximized");
    await app.waitFor(() => buttonSays(true), "the button's restore face");
    await clickElement(app, '[data-window-button="maximize"]');
    await app.waitFor(async () => (await app.call("shell:window.is_maximized"))[1] === false, "the window restored");
    assert.equal(await app.run(`arguments[0](!!document.querySelector(".hub-sheet"))`), true, "the hub stays open");

    await app.waitFor(() => inHub(app), "the focus back in the hub");
    await press(app, "Escape");
    await app.waitFor(async () => (await app.run(`arguments[0](!document.querySelector(".hub-sheet"))`)) === true, "the hub to close");
    assert.equal(await app.run(`arguments[0](document.activeElement?.classList.contains("account-button") ?? false)`), true);
  } finally {
    await app.close();
    await standin.close();
    desktop.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
