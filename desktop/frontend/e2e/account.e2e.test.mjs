// The account screens in headless Chromium against the service stand-in and its user pool, through
// the real sign-in library: a password sign-in, a session the pool revoked (the sheet, and signing in
// again keeps the conversation), sign-out, and a Google sign-in whose callback arrives as a new link.
// Saves screenshots of the sign-in panel and the sheet.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import https from "node:https";
import path from "node:path";
import { FRONTEND, patience, SCREENSHOTS, standinPage, CHROMIUM_SHELL_FACTS } from "./browser.mjs";

const EMAIL = "ana@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

let built;
before(async () => {
  built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
});
after(async () => {
  await built?.close();
});

// The desktop shell's side of the page: the commands a signed-in window calls, each call recorded.
async function shellPage() {
  const page = await built.browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((facts) => {
    const answers = {
      ...facts,
      get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
      "shell:window.label": "main",
      "shell:window.focus": null,
      read_auth_session: {},
      write_auth_session: null,
      clear_auth_session: null,
      open_url: null,
      mcp_host_request: JSON.stringify({ ok: true }),
    };
    window.__calls = [];
    window.webkit = {
      messageHandlers: {
        corvantis: {
          postMessage: async (text) => {
            const { cmd, args } = JSON.parse(text);
            window.__calls.push({ cmd, args });
            if (cmd in answers) return JSON.stringify(answers[cmd]);
            throw new Error(`Command ${cmd} not allowed by ACL`);
          },
        },
      },
    };
  }, CHROMIUM_SHELL_FACTS);
  await page.goto(`${built.origin}/index.html`);
  return { page, errors, calls: (cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c), cmd) };
}

/** What the system browser would do with the hosted page: follow it to the callback link. */
function followAuthorize(url) {
  return new Promise((resolve, reject) => {
    https
      .get(url, { ca: built.standin.certificate }, (res) => {
        res.resume();
        resolve(res.headers.location);
      })
      .on("error", reject);
  });
}

const composer = (page) => page.getByRole("textbox", { name: "Build something…" });

test("password sign-in, a revoked session and signing in again with the conversation kept, then sign-out", async () => {
  const { page, errors, calls } = await shellPage();
  await page.getByRole("button", { name: "Continue with Google" }).waitFor({ timeout: patience(15_000) });
  await page.screenshot({ path: path.join(SCREENSHOTS, "account-sign-in-panel.png") });
  await page.getByLabel("Email").fill(`  ${EMAIL.toUpperCase()} `);
  await page.getByLabel("Password").fill(PASSWORD);
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await composer(page).waitFor({ timeout: patience(15_000) });
  await page.locator(".account-name", { hasText: "Ana" }).waitFor();
  // Each token obtained is mirrored to the back end's session file, under the library's keys.
  const written = (await calls("write_auth_session")).at(-1).args.entries;
  assert.equal(written["CognitoIdentityServiceProvider.corvantis-desktop.LastAuthUser"], "ana");
  assert.ok(written["CognitoIdentityServiceProvider.corvantis-desktop.ana.refreshToken"]);

  await composer(page).fill("Hello from the account test");
  await composer(page).press("Enter");
  const answer = page.locator(".bubble-assistant", { hasText: "You said: Hello from the account test" });
  await answer.waitFor({ timeout: patience(15_000) });

  // The pool ends the session: the next request is refused, the renewal too, and the sheet asks again.
  built.standin.state.pool.revokeUser("ana");
  await composer(page).fill("Are you there?");
  await composer(page).press("Enter");
  const sheet = page.getByRole("dialog");
  await sheet.waitFor({ timeout: patience(15_000) });
  assert.equal(await sheet.getByLabel("Email").inputValue(), EMAIL);
  await page.screenshot({ path: path.join(SCREENSHOTS, "account-reauth-sheet.png") });
  await sheet.getByLabel("Password").fill(PASSWORD);
  await sheet.getByLabel("Password").press("Enter");
  await sheet.waitFor({ state: "detached", timeout: patience(15_000) });
  assert.equal(await answer.count(), 1, "the conversation stays after signing in again as the same user");

  await page.locator(".account-button").click();
  await page.locator('.hub-nav-entry[data-section="configurations"]').click();
  await page.getByRole("button", { name: "Sign out", exact: true }).click();
  await page.getByRole("button", { name: "Continue with Google" }).waitFor({ timeout: patience(15_000) });
  assert.equal(await answer.count(), 0);
  assert.ok((await calls("clear_auth_session")).length >= 1);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a Google sign-in ends with its callback arriving as a new link", async () => {
  const { page, errors, calls } = await shellPage();
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await page.getByRole("button", { name: "Waiting for your browser…" }).waitFor({ timeout: patience(15_000) });
  let opened = [];
  for (let i = 0; i < 100 && opened.length === 0; i++) {
    opened = await calls("open_url");
    if (opened.length === 0) await new Promise((r) => setTimeout(r, 100));
  }
  const authorize = new URL(opened[0].args.url);
  assert.equal(authorize.searchParams.get("identity_provider"), "Google");
  const link = await followAuthorize(authorize.href);
  assert.match(link, /^corvantis:\/\/auth\/callback\?code=/);
  await page.evaluate((url) => {
    window.dispatchEvent(new CustomEvent("corvantis-native-event", { detail: { event: "deep-link:received", payload: [url] } }));
  }, link);
  await composer(page).waitFor({ timeout: patience(15_000) });
  const user = built.standin.state.pool.providerUser("Google").username;
  const written = (await calls("write_auth_session")).at(-1).args.entries;
  assert.equal(written["CognitoIdentityServiceProvider.corvantis-desktop.LastAuthUser"], user);
  assert.deepEqual(errors, []);
  await page.close();
});
