// The interface in Spanish, in headless Chromium against the service stand-in: dictation without a
// microphone says, whole, why and what to do.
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

/** A Spanish window, signed in; `init` runs in the page before its own code. */
async function openInSpanish(init = () => {}, { heldClock = false } = {}) {
  const context = await built.browser.context.browser().newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  await page.addInitScript(() => localStorage.setItem("norwenthal.preferred_locale", "es"));
  await page.addInitScript(init);
  await stubShellBridge(page, {
    get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
    "shell:window.label": "main",
  });
  // Only a test that holds the clock installs it: the date picker opens on the page's own clock.
  if (heldClock) await page.clock.install();
  await page.goto(`${built.origin}/index.html`);
  await page.getByLabel("Correo electrónico").fill(EMAIL);
  await page.getByLabel("Contraseña").fill(PASSWORD);
  await page.getByRole("button", { name: "Iniciar sesión", exact: true }).click();
  const composer = page.getByRole("textbox", { name: "Construye algo…" });
  await composer.waitFor({ timeout: patience(15_000) });
  return { page, composer, close: () => context.close() };
}

test("dictation without a microphone shows its message whole", async () => {
  const { page, close } = await openInSpanish(
    () => {
      Object.defineProperty(navigator, "mediaDevices", { value: undefined, configurable: true });
    },
    { heldClock: true },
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
