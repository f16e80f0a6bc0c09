// The orb window's page as the program serves it (the built front end, booted by the label "orb"), in
// headless Chromium with the shell's side of the bridge stubbed: the height it asks for, and how its
// states look in both themes (screenshots under build/screenshots), with the accessibility checker's
// findings on the bubble (a name that hides what it shows among them).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { axeFindings } from "./axeFindings.mjs";
import { launchBrowser, patience, SCREENSHOTS, serveDist, stubShellBridge, WEBGL_ARGS } from "./browser.mjs";

const LIMIT = { timeout: patience(120_000) };
let server;
let browser;

before(async () => {
  server = await serveDist();
  browser = await launchBrowser({ viewport: { width: 330, height: 420 } }, WEBGL_ARGS);
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const TOOLS = { web: true, reasoning: false, image: false, social: false, travel: false, travelEnabled: true, task: false, map: false, mapEnabled: true };
const STATE = { signedIn: true, busy: false, voiceState: "idle", bubble: null, tools: TOOLS };
const BUBBLE = {
  title: "Plan a weekend in Lisbon",
  working: true,
  items: [],
  fallback: "Looking for flights",
  startedAt: null,
  lastTextAt: 0,
  waiting: false,
  doneText: "Answer ready · click to open",
};

async function openOrb(theme) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((mode) => localStorage.setItem("corvantis-desktop-theme-mode", mode), theme);
  await stubShellBridge(page, {
    "shell:window.label": "orb",
    "shell:window.scale_factor": 1,
    "shell:window.current_monitor": null,
    "shell:window.outer_position": { x: 0, y: 0 },
    "shell:window.inner_size": { width: 330, height: 144 },
    "shell:window.setSize": null,
    "shell:window.setPosition": null,
    "shell:window.show": null,
    "shell:window.set_background_color": null,
    "shell:webview.set_background_color": null,
    "shell:event.emit": null,
    set_window_hud_clip: null,
    set_window_hud_frame: null,
  });
  await page.goto(`${server.origin}/index.html`);
  await page.locator(".orb-mode").waitFor();
  return { page, errors };
}

const publish = (page, state) =>
  page.evaluate((s) => window.dispatchEvent(new CustomEvent("corvantis-native-event", { detail: { event: "orb:state", payload: s, source: "main" } })), state);

test("with no bubble, the pill shown and the menu closed, the orb's content is 144 px tall", LIMIT, async () => {
  const { page, errors } = await openOrb("dark");
  await publish(page, STATE);
  await page.locator(".orb-pill").waitFor();
  // The layout's height, as the window's fit reads it: the rendered box is scaled while the entrance
  // animation runs, and on a busy machine it may still run here.
  const height = await page.evaluate(() => document.querySelector(".orb-mode").offsetHeight);
  assert.equal(Math.ceil(height), 144);
  assert.deepEqual(errors, []);
  await page.close();
});

for (const theme of ["light", "dark"]) {
  test(`the orb's states in the ${theme} theme`, LIMIT, async () => {
    const { page, errors } = await openOrb(theme);
    const shot = async (name) => {
      // The entrance animations end before each picture.
      await page.waitForTimeout(400);
      await page.screenshot({ path: path.join(SCREENSHOTS, `orb-${theme}-${name}.png`), omitBackground: true });
    };
    await publish(page, STATE);
    await page.locator(".orb-pill").hover();
    await shot("pill");
    await page.getByRole("button", { name: "Type" }).click();
    await page.getByRole("textbox").fill("Find me a quiet hotel");
    await page.getByRole("button", { name: "Show tools" }).click();
    await page.getByRole("menu").waitFor();
    await shot("composer-menu");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Escape");
    await publish(page, { ...STATE, busy: true, voiceState: "listening", bubble: BUBBLE });
    const mismatch = new Set(["label-content-name-mismatch"]);
    const found = [];
    await page.locator(".orb-mode__bubble-status--working").waitFor();
    await shot("bubble-working");
    found.push(...(await axeFindings(page, "a working bubble", mismatch, [...mismatch])));
    await publish(page, { ...STATE, bubble: { ...BUBBLE, working: false } });
    await page.getByText("Answer ready · click to open").waitFor();
    await shot("bubble-done");
    found.push(...(await axeFindings(page, "a finished bubble", mismatch, [...mismatch])));
    assert.deepEqual(found, []);
    assert.deepEqual(errors, []);
    await page.close();
  });
}
