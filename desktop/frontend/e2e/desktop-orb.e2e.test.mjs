// The orb window of the real program, on a private X display with a window manager and no compositing
// manager: "Show orb" opens it transparent, shaped to what it paints, at the work area's bottom-right
// corner, a pointer drag moves it, the place is remembered across a restart, and "Hide orb" closes it.
// A screenshot of the desktop with the orb is saved.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {
  clickElement,
  launch,
  PROGRAM,
  SCREENSHOTS,
  signIn,
  sleep,
  startDesktop,
  startServiceStandin,
  waitFor,
  xWindowInfo,
  xWindowTree,
} from "./desktop-driver.mjs";

const EMAIL = "orb@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");
const SCREEN = { width: 1600, height: 1000 };

// The program's top-level windows on the display, with their place, size and depth.
function windows(env) {
  const tree = xWindowTree({ env });
  const found = [];
  for (const line of tree.split("\n")) {
    const m = line.match(/^\s+(0x[0-9a-f]+) "Corvantis": \(.*\)\s+(\d+)x(\d+)\+/);
    if (!m) continue;
    const info = xWindowInfo(m[1], { env });
    if (info === null) continue;
    const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
    found.push({
      id: m[1],
      x: field("Absolute upper-left X"),
      y: field("Absolute upper-left Y"),
      width: field("Width"),
      height: field("Height"),
      depth: field("Depth"),
      viewable: /Map State: IsViewable/.test(info),
    });
  }
  return found;
}

// The extents of a window's shape, relative to the window; null while it has none.
function shapeOf(id, env) {
  const m = /Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(xWindowInfo(id, { env, extra: ["-shape"] }) ?? "");
  return m ? { width: Number(m[1]), height: Number(m[2]), x: Number(m[3]), y: Number(m[4]) } : null;
}

const orbOf = (env) => windows(env).find((w) => w.width === 330 && w.viewable) ?? null;

// The orb once the page has fitted it to its content; the last place seen when it does not come.
async function fittedOrb(env) {
  let last = null;
  try {
    return await waitFor(() => {
      last = orbOf(env);
      return last && last.height === 144 ? last : null;
    }, "the orb at its height");
  } catch (e) {
    throw new Error(`${e.message}; last seen ${JSON.stringify(last)} among ${JSON.stringify(windows(env))}`);
  }
}

test("the orb opens at the corner, moves with the pointer, comes back there after a restart and closes", { timeout: 240_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const standin = await startServiceStandin(t, { tokens: {}, accounts: { [EMAIL]: PASSWORD } });
  if (!standin) return;
  const desktop = await startDesktop(SCREEN);
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-orb-"));
  let app = null;
  const start = async () => {
    app = await launch({ dataHome, env: { DISPLAY: desktop.display } });
    await app.waitFor(async () => (await app.run("arguments[0](!!document.querySelector('.title-bar-button'))")) === true, "the title bar");
    // After a restart the stored session may sign the user in again by itself.
    const screen = await app.waitFor(
      () =>
        app.run("arguments[0](document.querySelector('textarea.composer-input') ? 'chat' : document.querySelector('input[type=email]') ? 'sign-in' : null)"),
      "the chat or the sign-in form",
    );
    if (screen === "sign-in") await signIn(app, EMAIL, PASSWORD);
    await app.waitFor(async () => (await app.run("arguments[0](!document.querySelector('.title-bar-button').disabled)")) === true, "the orb button");
    await clickElement(app, 'button[aria-label="Show orb"]');
    return waitFor(() => orbOf(desktop.env), "the orb window", 30_000);
  };
  const stop = async () => {
    await app.quit();
    await app.close();
  };
  try {
    // The page grows or shrinks the window to its content once it has measured it.
    await start();
    const orb = await fittedOrb(desktop.env);
    assert.equal(orb.depth, 32, "the orb window has an alpha channel");
    assert.deepEqual({ x: orb.x, y: orb.y, width: orb.width }, { x: SCREEN.width - 330 - 24, y: SCREEN.height - 144 - 24, width: 330 });
    // This display has no compositing manager, so nothing blends the window's unpainted pixels with what
    // lies under it: the window is shaped to what its page paints, the orb and its pill, and no box of
    // the window's size hides the main window; the orb itself still takes the pointer (the drag below).
    // A snapshot taken before the page's first paint gives an empty shape, which the next one mends.
    const grip = { x: 165, y: 40 };
    const holdsGrip = (s) => grip.x >= s.x && grip.x < s.x + s.width && grip.y >= s.y && grip.y < s.y + s.height;
    let shape = null;
    try {
      await waitFor(() => {
        shape = shapeOf(orb.id, desktop.env);
        return shape && shape.width < orb.width / 2 && holdsGrip(shape);
      }, "the orb window shaped to what it paints");
    } catch (e) {
      throw new Error(`${e.message}: the orb at ${JSON.stringify(grip)}, the shape last seen ${JSON.stringify(shape)}`);
    }
    await sleep(800);
    fs.mkdirSync(SCREENSHOTS, { recursive: true });
    execFileSync("import", ["-window", "root", "-crop", `420x260+${orb.x - 45}+${orb.y - 80}`, path.join(SCREENSHOTS, "desktop-orb.png")], {
      env: desktop.env,
    });

    // A pointer drag on the orb itself (not its buttons) moves the window.
    const from = [orb.x + grip.x, orb.y + grip.y];
    await desktop.drag(from, [-600, -400], () => {
      const w = orbOf(desktop.env);
      return w && { x: w.x, y: w.y };
    });
    const moved = await waitFor(() => {
      const w = orbOf(desktop.env);
      return w && w.x < orb.x - 300 ? w : null;
    }, "the orb to move");
    // The page stores the place a moment after the last move; the restart below reads what it stored.
    await waitFor(async () => {
      const kept = JSON.parse((await app.run(`arguments[0](localStorage.getItem("corvantis-orb-position"))`)) ?? "null");
      return kept && Math.abs(kept.x - moved.x) <= 1 && Math.abs(kept.y - moved.y) <= 1;
    }, "the orb's place to be stored");
    await stop();
    assert.equal(orbOf(desktop.env), null);

    const again = await start();
    const back = await fittedOrb(desktop.env);
    assert.ok(Math.abs(back.x - moved.x) <= 1 && Math.abs(back.y - moved.y) <= 1, `came back at ${back.x},${back.y}, left at ${moved.x},${moved.y}`);
    assert.notEqual(again.x, SCREEN.width - 330 - 24);

    await clickElement(app, 'button[aria-label="Hide orb"]');
    await waitFor(() => windows(desktop.env).filter((w) => w.width === 330).length === 0, "the orb to close");
  } finally {
    await app?.close();
    desktop.stop();
    await standin.close();
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});
