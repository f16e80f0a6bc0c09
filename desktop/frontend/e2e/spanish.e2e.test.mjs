// The interface in Spanish, in headless Chromium against the service stand-in: the date picker names the
// month and year as Spanish writes them, and dictation without a microphone says, whole, why and what to do.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { FRONTEND, patience, standinPage, stubShellBridge } from "./browser.mjs";

const EMAIL = "es@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

let built;
before(async () => {
  built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
});
after(async () => {
  await built?.close();
});

/**
 * A Spanish window, signed in; `init` runs in the page before its own code. `clock`, when given, is the
 * page's clock from its start (Playwright's clock.install options).
 */
async function openInSpanish(init = () => {}, { clock } = {}) {
  const context = await built.browser.context.browser().newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  await page.addInitScript(() => localStorage.setItem("norwenthal.preferred_locale", "es"));
  await page.addInitScript(init);
  await stubShellBridge(page, {
    get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
    "shell:window.label": "main",
  });
  if (clock) await page.clock.install(clock);
  await page.goto(`${built.origin}/index.html`);
  await page.getByLabel("Correo electrónico").fill(EMAIL);
  await page.getByLabel("Contraseña").fill(PASSWORD);
  await page.getByRole("button", { name: "Iniciar sesión", exact: true }).click();
  const composer = page.getByRole("textbox", { name: "Construye algo…" });
  await composer.waitFor({ timeout: patience(15_000) });
  return { page, composer, close: () => context.close() };
}

test("the date picker writes the month and year as Spanish does", async () => {
  // The page's day is the 5th of December 1990 from its start, so the picker opens on that month.
  const { page, composer, close } = await openInSpanish(() => {}, { clock: { time: new Date(1990, 11, 5, 12, 0) } });
  try {
    await composer.fill("a social post please");
    await composer.press("Enter");
    // The panel comes with the answer; the picker is opened once the answer is done (its Stop gone), so
    // that the check reads the popover and nothing the answer still does.
    const schedule = page.getByTestId("social-panel").getByRole("button", { name: /Elige una fecha/ });
    await schedule.waitFor({ timeout: patience(20_000) });
    await page.getByRole("button", { name: "Detener", exact: true }).waitFor({ state: "detached", timeout: patience(10_000) });
    await schedule.click();
    const picker = page.locator(".dtp-popover");
    await picker.waitFor({ timeout: patience(5_000) });
    // As shown, with the page's styles applied to the text.
    assert.equal(await picker.locator(".dtp-title").evaluate((el) => el.innerText), "diciembre de 1990");
  } finally {
    await close();
  }
});

test("dictation without a microphone shows its message whole", async () => {
  const { page, close } = await openInSpanish(
    () => {
      Object.defineProperty(navigator, "mediaDevices", { value: undefined, configurable: true });
    },
    { clock: {} },
  );
  try {
    // The notice's timer is held, so it stays up while it is read.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
    await page.getByRole("button", { name: "Mostrar herramientas" }).click();
    await page.getByText("Grabar audio para transcribir").click();
    const text = page.locator(".toast-text");
    await text.waitFor({ timeout: patience(5_000) });
    assert.match(await text.innerText(), /vuelve a intentarlo\.?$/);
    const { shown, whole } = await text.evaluate((el) => ({ shown: el.clientHeight, whole: el.scrollHeight }));
    assert.ok(shown >= whole, `the message shows ${shown} px of its ${whole} px`);
  } finally {
    await close();
  }
});
