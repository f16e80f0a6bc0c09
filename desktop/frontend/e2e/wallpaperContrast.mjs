// Text over the wallpaper, in headless Chromium against the service stand-in, in one theme (one file per
// theme, each within its time limit): an answer while it runs and once it is done, the slash menu,
// question cards, the trip, social, document and map panels, a design's preview card, a chat row's menu,
// and the integrations and account hubs' rows. The veil keeps the wallpaper dark in both themes; the
// accessibility checker cannot read text over a picture, so contrast is measured on the pixels too, and
// the checker's serious and critical findings fail the run as well.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { FRONTEND, holdAnswers, openSignedIn, patience, standinPage } from "./browser.mjs";
import { axeFindings } from "./axeFindings.mjs";
import { pixelContrastFindings } from "./pixelContrast.mjs";

const EMAIL = "contrast@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

// What each screen is waited for by, after the message that opens it.
const ANSWER_SCREENS = [
  ["an answer with next steps", "Hello, what can you do?", (page) => page.getByRole("button", { name: "Tell me more" })],
  // This answer's own card: the last card on the screen is the earlier answer's until this one's comes, and
  // that card is inactive while a turn runs (measured mid-change on a busy machine).
  ["question cards", "ask me first", (page) => page.locator(".chat-card", { hasText: "Which building style?" })],
  ["the trip panel", "find flights from Mexico City to Cancún", (page) => page.getByTestId("trip-panel").getByTestId("travel-result")],
  ["the social panel", "a social post please", (page) => page.getByTestId("social-panel")],
  ["the document panel", "write a document please", (page) => page.getByTestId("document-panel")],
  ["the map panel", "a map of cafes please", (page) => page.getByTestId("map-panel")],
  ["a design's preview card", "Show me a rich answer", (page) => page.locator(".mcp-preview-card__action")],
];

// The one exception: the design service's orange behind "Edit in Canva", which its card keeps as the
// service's own colour (white on it reads at about 2.9:1). Only that button's text, on that orange, as
// measured on the pixels and by the checker; the check below makes sure the selector the checker names
// finds no other button.
const EDIT_IN_CANVA = [
  /: "Edit in Canva" at [\d.]+:1 \(needs 4\.5\) in button\.mcp-preview-card__action$/,
  /: color-contrast \(serious\) at [^:]*\.mcp-preview-card__action: .*foreground color: #ffffff, background color: #e87a3a,/,
];
const excepted = (line) => EDIT_IN_CANVA.some((form) => form.test(line));

/** Registers the file's test for `theme`. */
export function wallpaperContrastTests(theme) {
  let built;
  before(async () => {
    built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
    holdAnswers(built.standin);
  });
  after(async () => {
    await built?.close();
  });

  test(`answers, the side panels and the hubs' rows read over the wallpaper (${theme} theme)`, async () => {
    const { page, composer, errors, close } = await openSignedIn(built, { email: EMAIL, password: PASSWORD, theme });
    const found = [];
    // A notice's card lies over the title bar for a moment: closed first, so that what is measured is the screen.
    const check = async (screen) => {
      await page.evaluate(() => document.querySelector(".toast-close")?.click());
      const lines = [
        ...(await pixelContrastFindings(page, screen)),
        ...(await axeFindings(page, screen, new Set(), ["target-size", "label-content-name-mismatch"])),
      ];
      const actions = await page.locator(".mcp-preview-card__action").allTextContents();
      if (lines.some(excepted) && actions.some((text) => text !== "Edit in Canva"))
        found.push(`${screen}: a preview card's action other than "Edit in Canva" on the design service's orange (${actions.join(", ")})`);
      found.push(...lines.filter((line) => !excepted(line)));
    };
    try {
      await composer.fill("Please hold the answer");
      await composer.press("Enter");
      const stop = page.getByRole("button", { name: "Stop", exact: true });
      await stop.waitFor({ timeout: patience(15_000) });
      await page.locator(".bubble-assistant", { hasText: "Thinking it over" }).waitFor();
      await check("a running answer");
      await stop.click();
      await stop.waitFor({ state: "detached", timeout: patience(5_000) });

      await composer.fill("/");
      await page.locator(".slash-menu").waitFor({ timeout: patience(5_000) });
      await check("the slash menu");
      await composer.fill("");

      for (const [screen, message, shown] of ANSWER_SCREENS) {
        await composer.fill(message);
        await composer.press("Enter");
        await shown(page).waitFor({ timeout: patience(15_000) });
        await stop.waitFor({ state: "detached", timeout: patience(10_000) });
        await check(screen);
      }

      const row = page.getByTestId("chat-row").first();
      await row.hover();
      await row.getByRole("button", { name: "Chat options" }).click();
      await page.getByRole("menu").waitFor();
      await check("a chat row's menu");
      await page.keyboard.press("Escape");
      await page.getByRole("menu").waitFor({ state: "detached", timeout: patience(5_000) });

      await page.getByRole("button", { name: "Integrations", exact: true }).click();
      const integrations = page.locator(".integrations-hub[role=dialog]");
      await integrations
        .locator(".connector-row")
        .first()
        .waitFor({ timeout: patience(10_000) });
      await check("the integrations hub's rows");
      await page.keyboard.press("Escape");
      await integrations.waitFor({ state: "detached", timeout: patience(5_000) });

      await page.locator(".account-button").click();
      const hub = page.locator(".hub-sheet[role=dialog]");
      await hub.locator(".hub-panel").waitFor({ timeout: patience(10_000) });
      await check("the account hub");
      for (const section of ["tasks", "agents", "configurations"]) {
        await hub.locator(`.hub-nav-entry[data-section="${section}"]`).click();
        await hub.locator(`[data-testid="hub-panel-${section}"]`).waitFor({ timeout: patience(10_000) });
        await check(`the account hub's ${section}`);
      }
      assert.deepEqual(found, []);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}
