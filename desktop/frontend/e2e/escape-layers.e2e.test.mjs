// Escape does one thing, the topmost, in headless Chromium against the service stand-in: with an answer
// still streaming (a stream the stand-in holds open, so nothing here waits on its timing), Escape in a
// chat row's menu or an opened trip offer closes that and leaves the answer running; only an Escape
// that no layer took stops it.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { FRONTEND, holdAnswers, openSignedIn, patience, standinPage } from "./browser.mjs";

const EMAIL = "escape@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

let built;

before(async () => {
  built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
  holdAnswers(built.standin);
});

after(async () => {
  await built?.close();
});

/** Sends a message whose answer stays open, and waits until it streams. */
async function startHeldAnswer(page, composer) {
  await composer.fill("Please hold the answer");
  await composer.press("Enter");
  await page.locator(".bubble-assistant", { hasText: "Thinking it over" }).waitFor({ timeout: patience(15_000) });
  await stopButton(page).waitFor({ timeout: patience(5_000) });
}

const stopButton = (page) => page.getByRole("button", { name: "Stop", exact: true });

/** Escape closes `layer` and the answer goes on; a second Escape, with no layer left, stops it. */
async function escapeClosesOnly(page, layer) {
  await page.keyboard.press("Escape");
  // The layer's closing and a stop would come from the same key press, in the same render.
  await layer.waitFor({ state: "detached", timeout: patience(5_000) });
  assert.equal(await stopButton(page).count(), 1, "the answer still runs after Escape closed a layer");
  await page.keyboard.press("Escape");
  await stopButton(page).waitFor({ state: "detached", timeout: patience(5_000) });
}

test("Escape in a chat row's menu closes the menu and not the running answer", async () => {
  const { page, composer, errors, close } = await openSignedIn(built, { email: EMAIL, password: PASSWORD });
  try {
    await composer.fill("Hello, a row for the list");
    await composer.press("Enter");
    const row = page.getByTestId("chat-row").filter({ hasText: "Hello, a row for the list" });
    await row.waitFor({ timeout: patience(15_000) });
    await startHeldAnswer(page, composer);
    await row.hover();
    await row.getByRole("button", { name: "Chat options" }).click();
    const menu = page.getByRole("menu");
    await menu.waitFor();
    await escapeClosesOnly(page, menu);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("Escape in a trip offer's details goes back to the offers and not further", async () => {
  const { page, composer, errors, close } = await openSignedIn(built, { email: EMAIL, password: PASSWORD });
  try {
    await composer.fill("find flights from Mexico City to Cancún");
    await composer.press("Enter");
    const panel = page.getByTestId("trip-panel");
    await panel.getByTestId("travel-result").waitFor({ timeout: patience(15_000) });
    await panel.getByText("Showing: cheapest").waitFor({ timeout: patience(10_000) });
    await stopButton(page).waitFor({ state: "detached", timeout: patience(10_000) });
    await startHeldAnswer(page, composer);
    await panel.getByTestId("offer-item").first().click();
    const details = panel.getByRole("button", { name: /BASIC|LIGHT|Book/ }).first();
    await details.waitFor();
    await escapeClosesOnly(page, details);
    await panel.getByText("Showing: cheapest").waitFor();
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
