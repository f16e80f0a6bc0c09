// The main screens checked by an independent accessibility checker (axe-core) in headless Chromium against
// the service stand-in, in English and in Spanish: the sign-in screen, the chat screen, and the chat screen
// with the account hub and with the integrations hub open. A finding of impact "serious" or "critical"
// fails the run, with the rule, the elements and what the checker says of them, and so do a second banner
// and a screen without its heading. Then the account hub as a dialog with the real keyboard and pointer:
// the focus, Tab and Escape, the window's title-bar buttons still in reach, and a notice that leaves them.
// Answers, side panels and the hubs' rows over the wallpaper: wallpaper-contrast.e2e.test.mjs.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { FRONTEND, patience, standinPage, stubShellBridge } from "./browser.mjs";
import { axeFindings } from "./axeFindings.mjs";
import { closeNotice } from "./notices.mjs";

const EMAIL = "axe@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");
const FAILING_RULES = new Set(["landmark-no-duplicate-banner", "landmark-banner-is-top-level", "page-has-heading-one"]);

// What each language calls the controls the walk goes through.
const TEXTS = {
  en: { email: "Email", password: "Password", signIn: "Sign in", composer: "Build something…", integrations: "Integrations", close: "Close" },
  es: {
    email: "Correo electrónico",
    password: "Contraseña",
    signIn: "Iniciar sesión",
    composer: "Construye algo…",
    integrations: "Integraciones",
    close: "Cerrar",
  },
};

let built;
before(async () => {
  built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
});
after(async () => {
  await built?.close();
});

const findings = (page, screen) => axeFindings(page, screen, FAILING_RULES);

// Text drawn on the theme's accent colour with less than 4.5:1 of contrast. The checker leaves these
// undecided when the accent sits on a blurred glass sheet, so they are measured here.
function textOnAccent(page, screen) {
  return page.evaluate((where) => {
    const rgb = (text) => text.match(/[\d.]+/g).map(Number);
    const probe = document.createElement("span");
    probe.style.color = "var(--corv-accent)";
    document.body.append(probe);
    const accent = getComputedStyle(probe).color;
    probe.remove();
    const luminance = (text) => {
      const [r, g, b] = rgb(text)
        .map((v) => v / 255)
        .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    return [...document.querySelectorAll("body *")]
      .filter((el) => getComputedStyle(el).backgroundColor === accent && el.textContent.trim() && el.checkVisibility())
      .map((el) => {
        const [a, b] = [luminance(getComputedStyle(el).color), luminance(accent)];
        return { el, ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) };
      })
      .filter(({ ratio }) => ratio < 4.5)
      .map(({ el, ratio }) => `${where}: text on the accent at ${ratio.toFixed(2)}:1 in .${[...el.classList].join(".")}`);
  }, screen);
}

for (const [code, theme] of [
  ["en", "dark"],
  ["es", "dark"],
  ["es", "light"],
]) {
  test(`the main screens have no serious findings in ${code === "en" ? "English" : "Spanish"} (${theme} theme)`, async () => {
    const t = TEXTS[code];
    const context = await built.browser.context.browser().newContext({ viewport: { width: 1100, height: 760 } });
    try {
      const page = await context.newPage();
      await page.addInitScript(
        ([locale, mode]) => {
          localStorage.setItem("norwenthal.preferred_locale", locale);
          localStorage.setItem("corvantis-desktop-theme-mode", mode);
        },
        [code, theme],
      );
      await stubShellBridge(page, {
        get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
        "shell:window.label": "main",
        "shell:window.is_maximized": false,
      });
      await page.goto(`${built.origin}/index.html`);
      const found = [];
      await page.getByLabel(t.email).waitFor({ timeout: patience(15_000) });
      const lang = await page.evaluate(() => document.documentElement.lang);
      if (lang !== code) found.push(`sign-in: <html lang="${lang}"> in a page shown in "${code}"`);
      found.push(...(await findings(page, "sign-in")));

      await page.getByLabel(t.email).fill(EMAIL);
      await page.getByLabel(t.password).fill(PASSWORD);
      await page.getByRole("button", { name: t.signIn, exact: true }).click();
      const composer = page.getByRole("textbox", { name: t.composer });
      await composer.waitFor({ timeout: patience(15_000) });
      found.push(...(await findings(page, "chat")));
      // The composer shows where the keys go: its box is drawn apart while the field has the focus.
      const look = () => page.locator(".composer").evaluate((el) => `${getComputedStyle(el).borderColor} ${getComputedStyle(el).boxShadow}`);
      await composer.focus();
      const focused = await look();
      await composer.blur();
      if (focused === (await look())) found.push(`chat: the composer looks the same with and without the focus (${focused})`);

      await page.locator(".account-button").click();
      const hub = page.locator(".hub-sheet[role=dialog]");
      await hub.waitFor({ timeout: patience(10_000) });
      await hub.locator(".hub-panel").waitFor();
      found.push(...(await findings(page, "account hub")));
      await hub.locator('.hub-nav-entry[data-section="configurations"]').click();
      await hub.locator('[data-testid="hub-panel-configurations"]').waitFor();
      found.push(...(await findings(page, "account hub's configurations")));
      found.push(...(await textOnAccent(page, "account hub's configurations")));
      await hub.locator(".hub-close").click();
      await hub.waitFor({ state: "detached", timeout: patience(5_000) });

      await page.getByRole("button", { name: t.integrations, exact: true }).click();
      const integrations = page.locator(".integrations-hub[role=dialog]");
      await integrations.waitFor({ timeout: patience(10_000) });
      found.push(...(await findings(page, "integrations hub")));

      assert.deepEqual(found, []);
    } finally {
      await context.close();
    }
  });
}

test("the account hub is a dialog the keyboard cannot leave, with the window's buttons in reach and no notice over them", async () => {
  const context = await built.browser.context.browser().newContext({ viewport: { width: 1100, height: 760 } });
  try {
    const page = await context.newPage();
    // The desktop shell's side: the window's operations answer and are recorded.
    await page.addInitScript(() => {
      const answers = {
        get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
        "shell:window.label": "main",
        "shell:window.is_maximized": false,
        "shell:window.minimize": null,
        "shell:window.maximize": null,
        "shell:window.close": null,
      };
      window.__calls = [];
      window.webkit = {
        messageHandlers: {
          corvantis: {
            postMessage: async (text) => {
              const { cmd } = JSON.parse(text);
              window.__calls.push(cmd);
              if (cmd in answers) return JSON.stringify(answers[cmd]);
              throw new Error(`${cmd} is not available in this test page`);
            },
          },
        },
      };
    });
    await page.goto(`${built.origin}/index.html`);
    await page.getByLabel("Email").fill(EMAIL);
    await page.getByLabel("Password").fill(PASSWORD);
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    const composer = page.getByRole("textbox", { name: "Build something…" });
    await composer.waitFor({ timeout: patience(15_000) });
    const windowButtons = page.locator("[data-window-button]");
    await windowButtons.first().waitFor();
    assert.equal(await windowButtons.count(), 3);

    // What is under the middle of each of the window's buttons: the button itself, or what covers it. Kept
    // on the page, so that it can also be asked the moment a notice shows.
    await page.evaluate(() => {
      window.__coveredButtons = () =>
        [...document.querySelectorAll("[data-window-button]")].flatMap((button) => {
          const r = button.getBoundingClientRect();
          const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return top?.closest("[data-window-button]") === button ? [] : [`${button.dataset.windowButton} under ${top?.className}`];
        });
    });
    const coveredButtons = () => page.evaluate(() => window.__coveredButtons());
    // Where the next notice stands, measured by the page the moment it shows: the notice's own timer may
    // take it away before a test on a loaded machine could look. `noticePlace` answers once it has shown.
    const watchNextNotice = () =>
      page.evaluate(() => {
        window.__noticePlace = null;
        const observer = new MutationObserver(() => {
          const card = document.querySelector(".toast-card");
          if (!card) return;
          observer.disconnect();
          const hubClose = document.querySelector(".hub-close")?.getBoundingClientRect();
          window.__noticePlace = {
            top: card.getBoundingClientRect().top,
            barBottom: document.querySelector(".title-bar").getBoundingClientRect().bottom,
            coveredButtons: window.__coveredButtons(),
            hubCloseCovered: hubClose
              ? document.elementFromPoint(hubClose.left + hubClose.width / 2, hubClose.top + hubClose.height / 2)?.closest(".hub-close") === null
              : null,
          };
        });
        observer.observe(document.body, { childList: true, subtree: true });
      });
    const noticePlace = async () => (await page.waitForFunction(() => window.__noticePlace, null, { timeout: patience(5_000) })).jsonValue();
    // The focus is inside `dialog` after each of `presses` presses of `key`.
    const focusStaysIn = async (dialog, key, presses) => {
      const outside = [];
      for (let i = 0; i < presses; i++) {
        await page.keyboard.press(key);
        if (!(await dialog.evaluate((el) => el.contains(document.activeElement))))
          outside.push(await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 80)));
      }
      return outside;
    };

    // A notice moves below the title bar rather than cover the window's buttons.
    await watchNextNotice();
    await composer.fill("/effort max");
    await composer.press("Enter");
    const first = await noticePlace();
    assert.ok(first.top >= first.barBottom, `the notice starts at ${first.top}, above the title bar's bottom ${first.barBottom}`);
    assert.deepEqual(first.coveredButtons, []);
    await closeNotice(page);

    const accountButton = page.locator(".account-button");
    await accountButton.click();
    const hub = page.getByRole("dialog", { name: "Account" });
    await hub.locator(".hub-panel").waitFor({ timeout: patience(10_000) });
    assert.equal(await hub.evaluate((el) => el.contains(document.activeElement)), true, "the focus moves into the hub");
    const stops = await hub.evaluate((el) => el.querySelectorAll("button:not(:disabled), input, textarea, select, a[href]").length);
    assert.deepEqual(await focusStaysIn(hub, "Tab", stops + 2), []);
    assert.deepEqual(await focusStaysIn(hub, "Shift+Tab", 3), []);

    // The window's own buttons work while the hub is open.
    assert.deepEqual(await coveredButtons(), []);
    await page.locator('[data-window-button="minimize"]').click();
    await page.waitForFunction(() => window.__calls.includes("shell:window.minimize"));
    assert.equal(await hub.isVisible(), true, "the hub stays open");
    // A notice over the open hub leaves both the window's buttons and the hub's own close button free.
    await hub.locator('.hub-nav-entry[data-section="configurations"]').click();
    await watchNextNotice();
    await hub.locator(".hub-check-updates").click();
    const overHub = await noticePlace();
    assert.deepEqual(overHub.coveredButtons, []);
    assert.equal(overHub.hubCloseCovered, false, "the notice covers the hub's close button");
    await closeNotice(page);
    await hub.locator(".hub-nav-entry").first().focus();

    await page.keyboard.press("Escape");
    await hub.waitFor({ state: "detached", timeout: patience(5_000) });
    assert.equal(await accountButton.evaluate((el) => el === document.activeElement), true, "the focus is back on the account button");

    // The integrations hub alike.
    await page.getByRole("button", { name: "Integrations", exact: true }).click();
    const integrations = page.getByRole("dialog", { name: "Integrations" });
    await integrations.waitFor({ timeout: patience(10_000) });
    assert.deepEqual(await focusStaysIn(integrations, "Tab", 40), []);
    assert.deepEqual(await coveredButtons(), []);
    await page.keyboard.press("Escape");
    await integrations.waitFor({ state: "detached", timeout: patience(5_000) });
  } finally {
    await context.close();
  }
});
