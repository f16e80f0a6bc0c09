// Maps and social drafts in headless Chromium against the service stand-in. The page is built with a
// map token and the fake map in place of the map library (no map service here): a map answer opens
// the map panel with its markers and route card, a marker opens its place; a social draft streams in
// and is saved, listed, edited and deleted; its schedule picker works by keyboard and a new chat closes
// its panel; an account-connection link is told once and reloads the accounts. Screenshots of both panels.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import path from "node:path";
import { axeFindings } from "./axeFindings.mjs";
import { FRONTEND, patience, SCREENSHOTS, standinPage, stubShellBridge } from "./browser.mjs";

const EMAIL = "maps@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");
let built;

before(async () => {
  built = await standinPage({
    root: FRONTEND,
    standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } },
    define: { "import.meta.env.VITE_CORVANTIS_MAP_TOKEN": JSON.stringify("pk.e2e-test-token") },
    alias: [{ find: /^\.\/mapboxAdapter$/, replacement: path.join(FRONTEND, "src/rich/maps/fakeMapAdapter.ts") }],
  });
});

after(async () => {
  await built?.close();
});

async function openSignedIn() {
  const context = await built.browser.context.browser().newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript(() => localStorage.setItem("corvantis-desktop-theme-mode", "dark"));
  await stubShellBridge(page, {
    get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
    "shell:window.label": "main",
    "shell:opener.open_url": null,
  });
  await page.goto(`${built.origin}/index.html`);
  await page.getByLabel("Email").fill(EMAIL);
  await page.getByLabel("Password").fill(PASSWORD);
  await page.getByRole("button", { name: "Sign in" }).click();
  const composer = page.getByRole("textbox", { name: "Build something…" });
  await composer.waitFor({ timeout: patience(10_000) });
  return { page, composer, errors, close: () => context.close() };
}

async function send(page, composer, text) {
  await composer.fill(text);
  await page.getByRole("button", { name: "Send", exact: true }).click();
}

test("a map answer opens the map panel with markers, the route card and a place", async () => {
  const { page, composer, errors, close } = await openSignedIn();
  try {
    await send(page, composer, "show me a map of cafes");
    const panel = page.getByTestId("map-panel");
    await panel.waitFor({ timeout: patience(20_000) });
    await panel.getByRole("button", { name: "Café Lumière" }).waitFor({ timeout: patience(10_000) });
    assert.equal(await panel.locator(".map-marker").count(), 3);
    const card = panel.getByTestId("route-card");
    await card.getByText("Head east on Rue de Rivoli · 735 m").waitFor();
    assert.match(await card.textContent(), /The other route is 3 min longer via Boulevard de Sébastopol/);
    assert.match(await card.textContent(), /Leave by/);
    // The other mode comes from the stand-in's directions.
    await card.getByRole("button", { name: /Drive .* km|Drive .* m/ }).waitFor({ timeout: patience(10_000) });
    await page.getByTestId("map-chip").waitFor();
    await page.screenshot({ path: path.join(SCREENSHOTS, "map-panel.png") });

    await panel.getByRole("button", { name: "Maison Verte" }).click();
    const place = page.getByRole("dialog", { name: "Maison Verte" });
    await place.getByText("12 Maison Verte Square").waitFor({ timeout: patience(10_000) });
    assert.equal(await place.getByRole("link", { name: /Call/ }).getAttribute("href"), "tel:+15550102040");
    assert.equal(await panel.getByTestId("route-card").count(), 0);
    await page.screenshot({ path: path.join(SCREENSHOTS, "map-place.png") });
    // The place's links (call, website) are targets a finger can hit.
    const small = new Set(["target-size"]);
    assert.deepEqual(
      (await axeFindings(page, "a place", small, [...small])).filter((line) => line.includes(": target-size (")),
      [],
    );
    await place.getByRole("button", { name: "Close" }).click();
    await panel.getByTestId("route-card").waitFor();

    // By keyboard: the place takes the focus from its marker, and Escape gives it back.
    const marker = panel.getByRole("button", { name: "Maison Verte" });
    await marker.focus();
    await page.keyboard.press("Enter");
    await place.getByText("12 Maison Verte Square").waitFor({ timeout: patience(10_000) });
    assert.equal(await place.evaluate((el) => el.contains(document.activeElement)), true, "the focus moves into the place");
    await page.keyboard.press("Escape");
    await place.waitFor({ state: "detached", timeout: patience(5_000) });
    assert.equal(await marker.evaluate((el) => el === document.activeElement), true, "the focus is back on the marker");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a social draft streams in, is saved, listed, edited and deleted", async () => {
  const { page, composer, errors, close } = await openSignedIn();
  try {
    await send(page, composer, "write a social post for the launch");
    const panel = page.getByTestId("social-panel");
    await panel.waitFor({ timeout: patience(20_000) });
    const caption = panel.getByRole("textbox", { name: "Post text" });
    await caption.waitFor({ timeout: patience(10_000) });
    assert.match(await caption.inputValue(), /new city builder/);
    assert.equal(await panel.getByRole("textbox", { name: "Hashtags" }).inputValue(), "#launch #citybuilder");
    await caption.fill("Edited launch text for LinkedIn");
    await panel.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByText("Draft saved").waitFor({ timeout: patience(10_000) });
    const list = panel.getByTestId("social-drafts");
    await list.getByText("Launch post").waitFor({ timeout: patience(10_000) });
    assert.match(await list.textContent(), /Edited launch text for LinkedIn/);
    await page.screenshot({ path: path.join(SCREENSHOTS, "social-panel.png") });

    // Another draft, then the saved one back for editing.
    await panel.getByRole("button", { name: "New draft" }).click();
    assert.equal(await panel.getByRole("textbox", { name: "Post text" }).inputValue(), "");
    await list.getByRole("button", { name: "Edit", exact: true }).click();
    await page.waitForFunction(() => document.querySelector("textarea[aria-label='Post text']")?.value === "Edited launch text for LinkedIn");
    await list.getByRole("button", { name: "Delete" }).click();
    await panel.getByText("No drafts yet — write below and Save.").waitFor({ timeout: patience(10_000) });
    const social = built.standin.state.social;
    assert.equal(
      [...social.drafts.values()].reduce((n, m) => n + m.size, 0),
      0,
    );
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("the schedule picker is used by keyboard, and a new chat closes the streamed draft's panel", async () => {
  const { page, composer, errors, close } = await openSignedIn();
  try {
    await send(page, composer, "write a social post for the launch");
    const panel = page.getByTestId("social-panel");
    await panel.getByRole("textbox", { name: "Post text" }).waitFor({ timeout: patience(20_000) });
    const schedule = page.locator("#social-schedule");
    const before = await schedule.textContent();
    await schedule.focus();
    await page.keyboard.press("Enter");
    const focused = () =>
      page.evaluate(() => [document.activeElement?.className ?? "", document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent]);
    assert.match((await focused())[0], /dtp-day dtp-chosen/);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    assert.notEqual(await schedule.textContent(), before, "Enter picked the day");
    const stops = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press("Tab");
      stops.push((await focused())[1]);
    }
    assert.deepEqual(stops, ["Time h", "Time min", "Clear", "Done"]);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => document.activeElement?.id), "social-schedule");

    await page.getByRole("button", { name: "New chat" }).first().click();
    await panel.waitFor({ state: "detached", timeout: patience(10_000) });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("an account-connection link is told once and reloads the accounts", async () => {
  const { page, composer, errors, close } = await openSignedIn();
  try {
    await send(page, composer, "write a social post for the launch");
    const panel = page.getByTestId("social-panel");
    await panel.getByRole("button", { name: "Connect LinkedIn" }).waitFor({ timeout: patience(20_000) });
    // The platform's sign-in happened in the browser: the account is there when the link comes back.
    // (The panel has asked for this user's accounts, so the stand-in knows the user.)
    const social = built.standin.state.social;
    assert.equal(social.accounts.size, 1);
    for (const user of social.accounts.keys()) social.connect(user, "linkedin", "ana.e2e");
    await page.evaluate(() =>
      window.dispatchEvent(
        new CustomEvent("corvantis-native-event", { detail: { event: "deep-link:received", payload: ["corvantis://social-oauth?provider=linkedin&ok=1"] } }),
      ),
    );
    await page.getByText("LinkedIn account connected").waitFor({ timeout: patience(10_000) });
    assert.equal(await page.getByText("LinkedIn account connected").count(), 1);
    await panel.getByText("@ana.e2e").waitFor({ timeout: patience(10_000) });
    await panel.getByRole("button", { name: "Disconnect" }).waitFor();
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
