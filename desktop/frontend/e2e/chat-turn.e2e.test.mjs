// The real chat screen in headless Chromium against the service stand-in: sign in with the form,
// a typed message streams its answer into the chat, and a long answer is stopped halfway.
// Saves a screenshot.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { FRONTEND, patience, SCREENSHOTS, standinPage, stubShellBridge } from "./browser.mjs";
import { keepNoticesOf, noticeShown } from "./notices.mjs";

const EMAIL = "e2e@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

let standin;
let origin;
let browser;
let built;

before(async () => {
  built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
  ({ standin, origin, browser } = built);
});

after(async () => {
  await built?.close();
});

const assistantTexts = (page) => page.locator(".bubble-assistant").allTextContents();

test("sign in, a streamed answer, and stop in the middle of a long one", async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  // The bridge answers what a turn asks of the back end (this computer's context).
  await stubShellBridge(page, {
    get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
    "shell:window.label": "main",
  });
  await keepNoticesOf(page);
  await page.goto(`${origin}/index.html`);

  // A wrong password is refused by the service and said so; the right one signs in.
  await page.getByLabel("Email").fill(EMAIL);
  await page.getByLabel("Password").fill("not-the-password");
  await page.getByRole("button", { name: "Sign in" }).click();
  assert.equal(await noticeShown(page, "", patience(10_000)), "That email and password don't match. Check them and try again");
  await page.getByLabel("Password").fill(PASSWORD);
  await page.getByRole("button", { name: "Sign in" }).click();
  const composer = page.getByRole("textbox", { name: "Build something…" });
  await composer.waitFor({ timeout: patience(10_000) });

  // A typed message streams the scripted echo into the chat.
  await composer.fill("Hello from Chromium");
  await composer.press("Enter");
  await page
    .locator(".bubble-assistant", { hasText: "You said: Hello from Chromium" })
    .waitFor({ timeout: patience(15_000) })
    .catch(async (e) => {
      console.log(await page.locator("main").innerText());
      throw e;
    });
  await page.getByRole("button", { name: "Tell me more" }).waitFor();
  assert.equal(standin.state.chatPosts.at(-1).message, "Hello from Chromium");
  // The conversation shows up in the list once the turn has ended.
  await page.locator(".sidebar-row-main", { hasText: "Hello from Chromium" }).waitFor({ timeout: patience(10_000) });

  // A long answer stops when asked: the stream ends, the text stops growing, the composer is free.
  await composer.fill("Write me a long answer please");
  await composer.press("Enter");
  await page.locator(".bubble-assistant", { hasText: "Here is a long answer" }).waitFor({ timeout: patience(15_000) });
  await page.waitForTimeout(400);
  // Exactly "Stop": the activity chip's "Stopped after …" is a button too.
  await page.getByRole("button", { name: "Stop", exact: true }).click();
  await page.getByRole("button", { name: "Stop", exact: true }).waitFor({ state: "detached", timeout: patience(5_000) });
  const stopped = (await assistantTexts(page)).at(-1);
  await page.waitForTimeout(1_000);
  const later = (await assistantTexts(page)).at(-1);
  assert.equal(later, stopped, "nothing arrives after the stop");
  assert.ok(
    stopped.length > 10 &&
      !stopped.includes(
        "each word it writes . Here is a long answer that streams slowly so that it can be stopped halfway through . Every piece arrives a little after the one before it , like a model that is thinking hard about each word it writes . Here",
      ),
    stopped,
  );

  const file = path.join(SCREENSHOTS, "chat-turn.png");
  await page.screenshot({ path: file });
  assert.ok(fs.statSync(file).size > 10_000);
  assert.deepEqual(errors, []);
  await page.close();
});
