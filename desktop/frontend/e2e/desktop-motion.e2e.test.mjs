// The page's endless motions in the real program's web view: each runs while the window has the focus,
// stands still while it lacks it (the body's "window-unfocused" class, which the main page keeps), and is
// gone under reduced motion: the root's mark, which the page sets under the desktop's reduced-motion
// setting and where the web view draws without a GPU. The looks are put on the page with the classes the
// page gives them (the sidebar's working icon shows only while a turn runs), so that the program's own
// style sheets and engine decide.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, signIn, startDesktop, PROGRAM, startServiceStandin } from "./desktop-driver.mjs";

const EMAIL = "motion@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

const LOOKS = `
  <span class="sidebar-row-working"><svg width="10" height="10"></svg></span>
  <div class="chat-list-skeleton-bar"></div>
  <span class="user-avatar"><span class="user-avatar-skeleton"></span></span>
  <button class="voice-button" data-voice-state="listening"><span class="voice-button-dot"></span></button>`;
const MOTIONS = ["chat-skeleton-pulse", "chat-skeleton-pulse", "sidebar-row-spin", "voice-pulse"];

// The looks put on the page once both style sheets have come (each comes with its part of the page, which
// may still be loading when the signed-in screen first shows).
const PUT = `
  const box = document.createElement("div");
  box.id = "motion-probe";
  box.innerHTML = arguments[0];
  document.body.appendChild(box);
  arguments[1](true);`;
const STYLED = `
  const bar = document.querySelector("#motion-probe .chat-list-skeleton-bar");
  const dot = document.querySelector("#motion-probe .voice-button-dot");
  arguments[0](getComputedStyle(bar).height === "9px" && getComputedStyle(dot).width === "7px");`;
// Each of the probe's own motions, its name and state, with the window marked focused and then unfocused,
// under the page's own reduced-motion mark and with that mark taken off; the marks the page had are put back.
const PROBE = `
  const probe = document.getElementById("motion-probe");
  const states = () => probe.getAnimations({ subtree: true }).map((a) => a.animationName + " " + a.playState).sort();
  const marks = document.body.classList;
  const had = marks.contains("window-unfocused");
  const focus = () => {
    marks.remove("window-unfocused");
    const focused = states();
    marks.add("window-unfocused");
    const unfocused = states();
    marks.toggle("window-unfocused", had);
    return { focused, unfocused };
  };
  const root = document.documentElement;
  const reduced = root.getAttribute("data-motion");
  const asMarked = focus();
  root.removeAttribute("data-motion");
  const unmarked = focus();
  if (reduced !== null) root.setAttribute("data-motion", reduced);
  arguments[0]({ reduced: reduced === "reduced", ...asMarked, unmarked });`;
const MARKED = `arguments[0](document.documentElement.getAttribute("data-motion") === "reduced")`;

// The program on a display of its own (no settings daemon of a desktop session to override the toolkit's
// settings), with a settings folder of its own: the desktop's reduced-motion setting on or off.
async function motions(t, display, reduced) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-e2e-motion-"));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const dataHome = path.join(root, "data");
  const runtimeDir = path.join(root, "run");
  const config = path.join(root, "config");
  fs.mkdirSync(runtimeDir, { mode: 0o700 });
  fs.mkdirSync(path.join(config, "gtk-3.0"), { recursive: true });
  fs.writeFileSync(path.join(config, "gtk-3.0/settings.ini"), `[Settings]\ngtk-enable-animations=${reduced ? "false" : "true"}\n`);
  const app = await launch({ dataHome, runtimeDir, env: { DISPLAY: display, XDG_CONFIG_HOME: config } });
  try {
    await signIn(app, EMAIL, PASSWORD);
    const [, software] = await app.call("shell:webview.draws_in_software");
    // The mark follows the shell's answer, which the page asked for at its start.
    await app.waitFor(async () => (await app.run(MARKED)) === (reduced || software), "the page's reduced-motion mark");
    await app.run(PUT, [LOOKS]);
    await app.waitFor(async () => (await app.run(STYLED)) === true, "the sidebar's and the voice button's style sheets");
    return { software, ...(await app.run(PROBE)) };
  } finally {
    await app.close();
  }
}

test("endless motions stand still without the focus and are gone under reduced motion", { timeout: 240_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const standin = await startServiceStandin(t, { tokens: {}, accounts: { [EMAIL]: PASSWORD } });
  if (!standin) return;
  t.after(() => standin.close());
  const desktop = await startDesktop();
  t.after(() => desktop.stop());

  const moving = { focused: MOTIONS.map((m) => `${m} running`), unfocused: MOTIONS.map((m) => `${m} paused`) };
  const gone = { focused: [], unfocused: [] };
  for (const reduced of [false, true]) {
    const { software, ...seen } = await motions(t, desktop.display, reduced);
    const still = reduced || software;
    assert.deepEqual(
      seen,
      { reduced: still, ...(still ? gone : moving), unmarked: moving },
      `reduced motion asked for: ${reduced}, drawn without a GPU: ${software}`,
    );
  }
});
