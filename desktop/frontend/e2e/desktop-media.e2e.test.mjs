// The real program's microphone and position under X: WebKit's mock capture devices and a position given
// through WebKit's own geolocation provider (both test hooks of the program). The program's own page gets
// them: voice mode opens the microphone, greets and listens; a dictation records and fills the composer;
// the position arrives. A frame of another origin (the service stand-in's card frame) asking for the
// microphone or the position is refused. Every permission the shell decides is in the hooks' log.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { clickElement, launch, PROGRAM, SERVICE_PORT, signIn, startServiceStandin } from "./desktop-driver.mjs";
import { KEEP_NOTICES_SCRIPT } from "./notices.mjs";

const EMAIL = "media@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");
const ORIGIN = "corvantis-app://localhost";
const STANDIN = `http://127.0.0.1:${SERVICE_PORT}`;
const POSITION = { latitude: 40.4168, longitude: -3.7038, accuracy: 12 };
// The card form's frame as the travel booking mounts it.
const CARD_SANDBOX = "allow-scripts allow-forms allow-same-origin allow-popups";

const decisions = (hooks) =>
  fs.existsSync(`${hooks}.log`)
    ? fs
        .readFileSync(`${hooks}.log`, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((l) => JSON.parse(l))
        .filter((r) => r.operation === "permission")
    : [];

test("the program's own page gets the microphone and the position; another origin's frame does not", { timeout: 240_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const standin = await startServiceStandin(t, { tokens: {}, accounts: { [EMAIL]: PASSWORD } });
  if (!standin) return;
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-e2e-media-"));
  const hooks = path.join(dataHome, "hooks.json");
  fs.writeFileSync(hooks, JSON.stringify({ mock_capture_devices: true, position: POSITION }));
  // The stand-in's origin is the one frame source a WebDriver-driven run is given.
  const app = await launch({ dataHome, env: { CORVANTIS_TEST_HOOKS: hooks, CORVANTIS_TEST_FRAME_ORIGIN: STANDIN } });
  const media = standin.state.media;
  try {
    await signIn(app, EMAIL, PASSWORD);
    const pageUrl = await app.wd("GET", "/url");
    assert.ok(pageUrl.startsWith(`${ORIGIN}/`), pageUrl);

    await t.test("voice mode opens the microphone, greets, and listens after the greeting", async () => {
      const stateOf = () => app.run("arguments[0](document.querySelector('.voice-button')?.getAttribute('data-voice-state'))");
      assert.equal(await stateOf(), "idle");
      await clickElement(app, ".voice-button");
      await app.waitFor(
        async () =>
          (await app.run("arguments[0]([...document.querySelectorAll('.bubble-assistant')].map((b) => b.textContent).join('|'))")).includes(
            "Hi, I am Norwenthal",
          ),
        "the greeting",
      );
      await app.waitFor(async () => (await stateOf()) === "listening", "listening");
      assert.ok(
        media.speaks.some((s) => s.text === "Hi, I am Norwenthal. How can I help?"),
        "the greeting was spoken",
      );
      await clickElement(app, ".voice-button");
      await app.waitFor(async () => (await stateOf()) === "idle", "voice to stop");
    });

    await t.test("a dictation records the microphone and fills the composer", async () => {
      await app.run("document.querySelector('[aria-label=\"Show tools\"]').click(); arguments[0](true)");
      await app.run(
        `const row = [...document.querySelectorAll('[role=menuitem]')].find((e) => e.textContent.includes('Record audio to transcribe'));
         row.click(); arguments[0](!!row)`,
      );
      await app.waitFor(async () => (await app.run("arguments[0](!!document.querySelector('[data-testid=recording-meter]'))")) === true, "the recording meter");
      await new Promise((r) => setTimeout(r, 1_500));
      const before = media.directs.length;
      await app.run("document.querySelector('[data-testid=recording-meter] .recording-meter-stop').click(); arguments[0](true)");
      await app
        .waitFor(() => media.directs.length > before, "the recording to be sent")
        .catch(async (e) => {
          throw new Error(
            `${e.message}; toasts: ${await app.run("arguments[0]([...document.querySelectorAll('.toast-text')].map((t) => t.textContent).join(' | '))")}`,
          );
        });
      assert.ok(media.directs.at(-1).bytes > 0, JSON.stringify(media.directs.at(-1)));
      // WebKit's recorder makes MP4 audio, and the file is named for it.
      assert.match(media.directs.at(-1).filename, /^recording-\d+\.m4a$/);
      await app.waitFor(
        async () => (await app.run("arguments[0](document.querySelector('textarea.composer-input').value)")).includes(media.defaultDictation),
        "the dictated text",
      );
    });

    await t.test("the position comes from WebKit's geolocation provider", async () => {
      const got = await app.run(
        `navigator.geolocation.getCurrentPosition(
           (p) => arguments[0]({ latitude: p.coords.latitude, longitude: p.coords.longitude, accuracy: p.coords.accuracy }),
           (e) => arguments[0]({ error: e.code + " " + e.message }), { timeout: 10000 });`,
      );
      assert.deepEqual(got, POSITION);
      assert.ok(
        decisions(hooks).some((d) => d.arguments.kind === "geolocation" && d.verdict === "allow"),
        JSON.stringify(decisions(hooks)),
      );
    });

    await t.test("the stand-in's card frame asking for the microphone or the position is refused", async () => {
      const askInFrame = async (allow) => {
        await app.run(
          `const [src, sandbox, allow] = arguments;
           const f = document.createElement("iframe");
           f.id = "asker"; f.setAttribute("sandbox", sandbox); if (allow) f.setAttribute("allow", allow); f.src = src;
           f.style.cssText = "position:fixed;left:0;top:0;width:300px;height:200px;z-index:99999";
           f.onload = () => arguments[3](true); document.body.appendChild(f);`,
          [`${STANDIN}/card-frame.html`, CARD_SANDBOX, allow],
        );
        await app.wd("POST", "/frame", { id: await app.run(`arguments[0](document.getElementById("asker"))`) });
        try {
          const origin = await app.run("arguments[0](location.origin)");
          assert.equal(origin, STANDIN);
          const microphone = await app.run(
            `navigator.mediaDevices.getUserMedia({ audio: true })
               .then((s) => { s.getTracks().forEach((t) => t.stop()); arguments[0]("granted"); }, (e) => arguments[0](e.name));`,
          );
          const position = await app.run(
            `navigator.geolocation.getCurrentPosition(() => arguments[0]("granted"), (e) => arguments[0](e.code), { timeout: 5000 });`,
          );
          return { microphone, position };
        } finally {
          await app.wd("POST", "/frame", { id: null });
          await app.run(`document.getElementById("asker")?.remove(); arguments[0](true)`);
        }
      };
      const before = decisions(hooks).length;
      // As the booking mounts it: WebKit's permissions policy keeps both features to the page's own origin.
      assert.deepEqual(await askInFrame(null), { microphone: "NotAllowedError", position: 1 });
      // Delegated by its element: the position request reaches the shell, which cannot tell the asker and
      // refuses. (A delegated microphone is not asked here: under WebDriver, WebKit's automation session
      // answers capture requests itself and never asks the shell; the back end's page permission test
      // checks that case on a window without automation.)
      const delegated = await askInFrame("microphone; geolocation");
      assert.equal(delegated.position, 1, "PERMISSION_DENIED");
      const later = decisions(hooks).slice(before);
      assert.ok(later.length > 0 && later.every((d) => d.verdict === "deny" && d.asker === ""), JSON.stringify(later));
    });
  } finally {
    await app.close();
    await standin.close();
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});

test("without a microphone: voice mode neither greets nor shows the engine's text, dictation says what to do", { timeout: 180_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const standin = await startServiceStandin(t, { tokens: {}, accounts: { [EMAIL]: PASSWORD } });
  if (!standin) return;
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-e2e-no-mic-"));
  const hooks = path.join(dataHome, "hooks.json");
  // No mock devices: the machine has no microphone, and WebKit says "Invalid constraint".
  fs.writeFileSync(hooks, JSON.stringify({}));
  const app = await launch({ dataHome, env: { CORVANTIS_TEST_HOOKS: hooks } });
  const toasts = () => app.run("arguments[0](window.__notices)");
  try {
    await signIn(app, EMAIL, PASSWORD);
    await app.run(KEEP_NOTICES_SCRIPT);
    const stateOf = () => app.run("arguments[0](document.querySelector('.voice-button')?.getAttribute('data-voice-state'))");
    await clickElement(app, ".voice-button");
    await app.waitFor(async () => (await stateOf()) === "error", "the error state");
    await app.waitFor(async () => (await toasts()).includes("No se pudo iniciar el micrófono"), "the listener's text");
    assert.ok(!(await toasts()).some((t) => /constraint/i.test(t)), JSON.stringify(await toasts()));
    assert.equal(await app.run("arguments[0](document.querySelectorAll('.bubble-assistant').length)"), 0, "no greeting");

    await app.run("document.querySelector('[aria-label=\"Show tools\"]').click(); arguments[0](true)");
    await app.run(
      `[...document.querySelectorAll('[role=menuitem]')].find((e) => e.textContent.includes('Record audio to transcribe')).click(); arguments[0](true)`,
    );
    await app.waitFor(async () => (await toasts()).some((t) => t.startsWith("No microphone could be used for dictation.")), "the dictation's message");
    assert.equal(await app.run("arguments[0](!!document.querySelector('[data-testid=recording-meter]'))"), false);
    assert.equal(await stateOf(), "error");
  } finally {
    await app.close();
    await standin.close();
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});
