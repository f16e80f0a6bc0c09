// The real program under X, set up as `./dev run` sets it up: the service stand-in on 127.0.0.1:8787
// (the page's default service address). Signs in through the page's form and completes one
// scripted turn in the program's own window, with a screenshot.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, fillField, findXWindow, screenshotWindow, signIn, sleep, PROGRAM, startServiceStandin } from "./desktop-driver.mjs";

const EMAIL = "desktop@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

// As long as the other files that start the program, sign in and run a turn: a loaded machine takes most
// of it to start the program. Each step it reached is noted, so that a run out of time says where.
test("the desktop program completes one scripted turn through its own window", { timeout: 180_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const standin = await startServiceStandin(t, { tokens: {}, accounts: { [EMAIL]: PASSWORD } });
  if (!standin) return;
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-e2e-chat-"));
  const app = await launch({ dataHome });
  t.diagnostic("the program started");
  try {
    await signIn(app, EMAIL, PASSWORD);
    t.diagnostic("signed in");

    await fillField(app, "textarea.composer-input", "Hello from the desktop window");
    await app.run("document.querySelector('.composer-send').click(); arguments[0](true)");
    const answer = await app.waitFor(async () => {
      const texts = await app.run("arguments[0]([...document.querySelectorAll('.bubble-assistant')].map((b) => b.textContent))");
      const last = texts.at(-1) ?? "";
      return last.includes("You said: Hello from the desktop window") ? last : null;
    }, "the scripted answer");
    t.diagnostic("the answer arrived");
    assert.equal(answer.trim(), "You said: Hello from the desktop window");
    assert.equal(standin.state.chatPosts.at(-1).message, "Hello from the desktop window");
    // The turn has ended: no stop button, the conversation is in the list.
    await app.waitFor(
      async () => (await app.run("arguments[0](!document.querySelector('.composer-stop') && !!document.querySelector('.sidebar-row-main'))")) === true,
      "the end of the turn",
    );

    const win = await app.waitFor(() => findXWindow("Corvantis"), "the main window");
    // Let the window paint the finished turn before it is captured.
    await sleep(1_500);
    const file = screenshotWindow(win.id, "desktop-chat.png");
    assert.ok(fs.statSync(file).size > 0);
  } finally {
    await app.close();
    await standin.close();
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});
