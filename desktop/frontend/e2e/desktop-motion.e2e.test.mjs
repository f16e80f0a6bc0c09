// The page's endless motions in the real program's web view: each runs while the window has the focus,
// stands still while it lacks it (the body's "window-unfocused" class, which the main page keeps), and is
// gone under the desktop's reduced-motion setting. The looks are put on the page with the classes the
// page gives them (the sidebar's working icon shows only while a turn runs), so that the program's own
// style sheets and engine decide.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, signIn, PROGRAM, startServiceStandin } from "./desktop-driver.mjs";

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
// Each motion's name and state, focused and then unfocused.
const PROBE = `
  const states = () => document.getAnimations().map((a) => a.animationName + " " + a.playState).sort();
  const focused = states();
  document.body.classList.add("window-unfocused");
  const unfocused = states();
  document.body.classList.remove("window-unfocused");
  arguments[0]({ focused, unfocused });`;

async function motions(t, reduced) {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-e2e-motion-"));
  t.after(() => fs.rmSync(dataHome, { recursive: true, force: true }));
  const env = {};
  if (reduced) {
    const config = path.join(dataHome, "config");
    fs.mkdirSync(path.join(config, "gtk-3.0"), { recursive: true });
    fs.writeFileSync(path.join(config, "gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
    env.XDG_CONFIG_HOME = config;
  }
  const app = await launch({ dataHome, env });
  try {
    await signIn(app, EMAIL, PASSWORD);
    await app.run(PUT, [LOOKS]);
    await app.waitFor(async () => (await app.run(STYLED)) === true, "the sidebar's and the voice button's style sheets");
    return await app.run(PROBE);
  } finally {
    await app.close();
  }
}

test("endless motions stand still without the focus and are gone under reduced motion", { timeout: 120_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const standin = await startServiceStandin(t, { tokens: {}, accounts: { [EMAIL]: PASSWORD } });
  if (!standin) return;
  t.after(() => standin.close());

  const moving = await motions(t, false);
  assert.deepEqual(moving, {
    focused: MOTIONS.map((m) => `${m} running`),
    unfocused: MOTIONS.map((m) => `${m} paused`),
  });
  assert.deepEqual(await motions(t, true), { focused: [], unfocused: [] });
});
