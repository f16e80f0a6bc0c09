// The composer in headless Chromium against the service stand-in: the slash menu and a command that
// changes what the next turn sends, the agent settings popover's place and its one-step-back closing,
// the disabled send button, and screenshots of the menu and the popover in both themes.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { FRONTEND, openSignedIn as openSignedInWindow, patience, SCREENSHOTS, standinPage } from "./browser.mjs";
import { noticeShown } from "./notices.mjs";

const EMAIL = "composer@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

let built;

before(async () => {
  built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
});

after(async () => {
  await built?.close();
});

const openSignedIn = (theme) => openSignedInWindow(built, { email: EMAIL, password: PASSWORD, theme });

const box = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());

test("slash commands, the settings popover and the send button", async () => {
  const { page, composer, errors, close } = await openSignedIn("dark");
  try {
    const send = page.locator(".composer-send");
    const posts = () => built.standin.state.chatPosts.length;

    // The ring's metal is the shader library's canvas inside the masked box.
    await send.locator(".metal-ring-metal canvas").waitFor({ state: "attached", timeout: patience(5_000) });

    // Blank: the send button is disabled, does not shrink when pressed and sends nothing.
    assert.equal(await send.isDisabled(), true);
    const before = posts();
    await send.dispatchEvent("pointerdown");
    await send.click({ force: true });
    assert.equal(await send.evaluate((el) => el.style.transform), "scale(1)");
    assert.equal(posts(), before);

    // The menu completes a command; Enter on a whole one runs it and nothing goes to the service.
    await composer.fill("/e");
    const menu = page.getByTestId("slash-menu");
    assert.deepEqual(await menu.locator(".slash-menu-usage").allTextContents(), ["/effort low|medium|high|xhigh|max"]);
    await composer.press("Enter");
    assert.equal(await composer.inputValue(), "/effort ");
    await composer.press("ArrowUp");
    await composer.press("Enter");
    assert.equal(await composer.inputValue(), "");
    await noticeShown(page, "Effort: Max", patience(5_000));
    await composer.fill("/model lurv");
    await composer.press("Escape");
    assert.equal(await menu.count(), 0);
    await composer.press("Enter");
    await noticeShown(page, "Model: Brastel", patience(5_000));
    await composer.fill("/context 500k");
    await composer.press("Enter");
    await composer.fill("Hello with settings");
    await send.click();
    await page.locator(".bubble-assistant", { hasText: "You said: Hello with settings" }).waitFor({ timeout: patience(15_000) });
    assert.deepEqual(
      (({ message, agent_profile, context_span, effort_level }) => ({ message, agent_profile, context_span, effort_level }))(
        built.standin.state.chatPosts.at(-1),
      ),
      { message: "Hello with settings", agent_profile: "lurv", context_span: "500k", effort_level: 100 },
    );
    assert.equal(posts(), before + 1);

    // The popover: above its button, 244 px wide, inside the window.
    await page.getByRole("button", { name: "Model: Brastel" }).click();
    const popover = page.getByTestId("agent-settings-popover");
    const anchor = await box(page.locator(".composer-settings"));
    const pop = await box(popover);
    assert.equal(Math.round(pop.width), 244);
    assert.ok(Math.abs(pop.bottom - (anchor.top - 8)) <= 1, JSON.stringify({ pop, anchor }));
    assert.ok(pop.left >= 12 && pop.right <= 1100 - 12 && pop.top >= 12, JSON.stringify(pop));

    // Back to the default tier: the span comes down to 200K and 500K is refused with its reason.
    await popover.getByRole("button", { name: "Solvane" }).click();
    await popover.getByRole("button", { name: /Context/ }).click();
    const refused = popover.getByRole("menuitem", { name: "500K" });
    assert.equal(await refused.isDisabled(), true);
    assert.equal(await refused.getAttribute("title"), "500K needs Norwenthal Brastel");
    assert.equal(await popover.locator(".agent-settings-value").first().textContent(), "200K");

    // Escape goes back one step at a time: the list first, then the popover.
    await page.keyboard.press("Escape");
    assert.equal(await popover.getByRole("menu").count(), 0);
    assert.equal(await popover.count(), 1);
    await page.keyboard.press("Escape");
    assert.equal(await popover.count(), 0);

    // A press outside does the same; the tier card opens on the side with room for it, beside the popover.
    await page.locator(".composer-settings").click();
    await popover.getByRole("button", { name: /Effort/ }).click();
    await page.mouse.click(600, 60);
    assert.deepEqual([await popover.getByRole("menu").count(), await popover.count()], [0, 1]);
    await popover.getByRole("button", { name: "Gemmox" }).hover();
    const card = page.getByTestId("agent-tier-card");
    await card.waitFor();
    const cardBox = await box(card);
    const popNow = await box(popover);
    const side = await card.getAttribute("data-side");
    // The card takes the popover's right when the window has room for it there, else its left.
    const roomRight = popNow.right + 8 + cardBox.width <= 1100 - 12;
    assert.equal(side, roomRight ? "right" : "left");
    if (roomRight) assert.ok(cardBox.left >= popNow.right && cardBox.right <= 1100 - 12, JSON.stringify({ cardBox, popNow }));
    else assert.ok(cardBox.right <= popNow.left && cardBox.left >= 12, JSON.stringify({ cardBox, popNow }));
    assert.match(await card.textContent(), /Norwenthal Gemmox/);
    await page.mouse.click(600, 60);
    await page.mouse.click(600, 60);
    assert.equal(await popover.count(), 0);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

for (const theme of ["dark", "light"]) {
  test(`the composer with the slash menu and with the settings popover, ${theme}`, async () => {
    const { page, composer, errors, close } = await openSignedIn(theme);
    try {
      await composer.fill("/");
      await page.getByTestId("slash-menu").waitFor();
      const menuShot = path.join(SCREENSHOTS, `composer-slash-menu-${theme}.png`);
      await page.screenshot({ path: menuShot });
      await composer.fill("");
      await page.locator(".composer-settings").click();
      await page
        .getByTestId("agent-settings-popover")
        .getByRole("button", { name: /Context/ })
        .click();
      const popShot = path.join(SCREENSHOTS, `composer-settings-${theme}.png`);
      await page.screenshot({ path: popShot });
      await page.keyboard.press("Escape");
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: "Show tools" }).click();
      const tools = page.getByTestId("composer-tools-menu");
      assert.deepEqual(await tools.locator("button").allTextContents(), [
        "Web",
        "Image",
        "Social",
        "Travel",
        "Task",
        "Record audio to transcribe",
        "Attach files",
        "Attach video",
        "Attach audio to transcribe",
        "Agent",
        "Thinking · Off",
        "Voice",
      ]);
      // No map row: this build carries no map token.
      // The layer's bottom edge is 8 px above the button that opened it.
      const [menuBox, buttonBox] = [await box(tools), await box(page.getByRole("button", { name: "Show tools" }))];
      assert.ok(Math.abs(menuBox.bottom - (buttonBox.top - 8)) <= 1 && Math.abs(menuBox.left - buttonBox.left) <= 1, JSON.stringify({ menuBox, buttonBox }));
      await tools.getByRole("menuitemcheckbox", { name: "Web" }).hover();
      await page.getByRole("tooltip", { name: "Search the web for up-to-date answers" }).waitFor({ timeout: patience(3_000) });
      const toolsShot = path.join(SCREENSHOTS, `composer-tools-${theme}.png`);
      await page.screenshot({ path: toolsShot });
      await page.keyboard.press("Escape");
      assert.equal(await tools.count(), 0);
      for (const file of [menuShot, popShot, toolsShot]) assert.ok(fs.statSync(file).size > 10_000, file);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}
