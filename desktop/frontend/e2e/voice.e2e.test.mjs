// Voice, dictation and uploads in headless Chromium against the service stand-in, with a fake
// microphone that says a sentence made by espeak-ng (then a few seconds of silence, looped): one spoken
// turn from the greeting to listening again, a dictation that fills the composer, and video and audio
// uploads in their strips, sent with a turn and shown as badges. Screenshots of the voice button in
// each state, the recording meter and the strips.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { FRONTEND, patience, SCREENSHOTS, standinPage, CHROMIUM_SHELL_FACTS } from "./browser.mjs";

const EMAIL = "voice@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");
const SPOKEN = "What can you do?";
const TIMEOUT = patience(30_000);

let built;
let workDir;

/** A WAV of the sentence spoken by espeak-ng, padded with silence so that each loop ends an utterance. */
function microphoneWav(dir) {
  const speech = path.join(dir, "speech.wav");
  const mic = path.join(dir, "mic.wav");
  execFileSync("espeak-ng", ["-s", "150", "-a", "180", "-w", speech, SPOKEN]);
  execFileSync("ffmpeg", ["-loglevel", "error", "-y", "-i", speech, "-af", "apad=pad_dur=4", "-ar", "48000", "-ac", "1", "-c:a", "pcm_s16le", mic]);
  return mic;
}

before(async () => {
  workDir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-voice-"));
  const mic = microphoneWav(workDir);
  built = await standinPage({
    root: FRONTEND,
    standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } },
    browserArgs: [
      "--use-fake-ui-for-media-stream",
      "--use-fake-device-for-media-stream",
      `--use-file-for-fake-audio-capture=${mic}`,
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
});

after(async () => {
  await built?.close();
  if (workDir) fs.rmSync(workDir, { recursive: true, force: true });
});

async function openSignedIn() {
  const context = await built.browser.context.browser().newContext({ viewport: { width: 1100, height: 760 } });
  await context.grantPermissions(["microphone"], { origin: built.origin });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((facts) => {
    window.webkit = {
      messageHandlers: {
        corvantis: {
          postMessage: async (text) => {
            const { cmd } = JSON.parse(text);
            if (cmd === "shell:window.label") return JSON.stringify("main");
            if (cmd in facts) return JSON.stringify(facts[cmd]);
            if (cmd === "get_client_context")
              return JSON.stringify({
                os: "linux",
                home_dir: "/home/e2e",
                desktop_dir: "/home/e2e/Desktop",
                downloads_dir: "/home/e2e/Downloads",
                username: "e2e",
              });
            throw new Error(`${cmd} is not available in this test page`);
          },
        },
      },
    };
  }, CHROMIUM_SHELL_FACTS);
  await page.goto(`${built.origin}/index.html`);
  await page.getByLabel("Email").fill(EMAIL);
  await page.getByLabel("Password").fill(PASSWORD);
  await page.getByRole("button", { name: "Sign in" }).click();
  const composer = page.getByRole("textbox", { name: "Build something…" });
  await composer.waitFor({ timeout: patience(10_000) });
  return { page, composer, errors, close: () => context.close() };
}

async function until(what, check, timeout = TIMEOUT) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const shot = (page, name, locator) => (locator ?? page).screenshot({ path: path.join(SCREENSHOTS, `voice-${name}.png`) });

test("one spoken turn: greeting, listening, the transcript as the user's message, the answer spoken, listening again", async () => {
  const { page, errors, close } = await openSignedIn();
  const media = built.standin.state.media;
  try {
    const button = page.locator(".voice-button");
    const stateOf = () => button.getAttribute("data-voice-state");
    assert.equal(await stateOf(), "idle");
    await shot(page, "button-idle", page.locator(".title-bar"));
    await page.getByRole("button", { name: "Activate Voice" }).click();
    await page.getByText("Hi, I am Norwenthal. How can I help?").waitFor({ timeout: TIMEOUT });
    await until("the greeting to be spoken", () => media.speaks.some((s) => s.text === "Hi, I am Norwenthal. How can I help?"));
    await until("listening", async () => (await stateOf()) === "listening");
    await shot(page, "button-listening", page.locator(".title-bar"));

    const posts = built.standin.state.chatPosts;
    const post = await until("the spoken turn", () => posts.find((p) => p.from_voice));
    assert.equal(post.message, SPOKEN);
    assert.equal(media.listens[0].filename, "utterance.webm");
    assert.equal(media.listens[0].language, "en-US");
    assert.match(media.listens[0].type, /^audio\/webm/);
    assert.ok(media.listens[0].bytes >= 256);
    // The transcript is the user's message, once, without upload badges.
    await page.locator(".bubble-user", { hasText: SPOKEN }).first().waitFor({ timeout: TIMEOUT });
    const states = new Set();
    await until("the answer to be spoken", async () => {
      states.add(await stateOf());
      return media.speaks.some((s) => s.text === `You said: ${SPOKEN}`);
    });
    if ((await stateOf()) === "speaking") await shot(page, "button-speaking", page.locator(".title-bar"));
    await until("listening again", async () => {
      const s = await stateOf();
      states.add(s);
      return s === "listening" && media.speaks.some((x) => x.text === `You said: ${SPOKEN}`);
    });
    assert.ok(states.has("listening"));
    await page.getByText(`You said: ${SPOKEN}`).first().waitFor({ timeout: TIMEOUT });
    await shot(page, "conversation");
    await page.getByRole("button", { name: "Stop Voice" }).click();
    assert.equal(await stateOf(), "idle");
    // The spoken message was not added a second time by the turn.
    const firstTurn = await page.locator(".bubble-user", { hasText: SPOKEN }).count();
    assert.ok(firstTurn >= 1 && firstTurn === posts.filter((p) => p.from_voice).length, `${firstTurn} user bubbles`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a short dictation fills the composer", async () => {
  const { page, composer, errors, close } = await openSignedIn();
  const media = built.standin.state.media;
  try {
    await composer.fill("Before");
    await page.getByRole("button", { name: "Show tools" }).click();
    await page.getByRole("menuitem", { name: "Record audio to transcribe" }).click();
    const meter = page.getByTestId("recording-meter");
    await meter.waitFor({ timeout: TIMEOUT });
    await page.waitForTimeout(1_500);
    await shot(page, "recording-meter", page.locator(".composer"));
    await meter.getByRole("button", { name: "Stop recording" }).click();
    await until("the dictated text", async () => (await composer.inputValue()) === `Before\n${media.defaultDictation}`);
    assert.equal(media.directs.at(-1).language, "en");
    assert.match(media.directs.at(-1).filename, /^recording-\d+\.webm$/);
    assert.ok(media.directs.at(-1).bytes > 0);
    assert.equal(await meter.count(), 0);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("videos and audio files go up, show their states, and go out with a turn as badges", async () => {
  const { page, composer, errors, close } = await openSignedIn();
  const media = built.standin.state.media;
  media.videoScript = [
    { status: "processing", transcript_pct: 40 },
    { status: "ready", duration_s: 3909 },
  ];
  media.audioScript = [{ status: "ready", duration_s: 65, text: "Audio notes." }];
  try {
    const pick = async (row, files) => {
      const chooser = page.waitForEvent("filechooser");
      await page.getByRole("button", { name: "Show tools" }).click();
      await page.getByRole("menuitem", { name: row }).click();
      await (await chooser).setFiles(files);
    };
    await pick("Attach video", [
      { name: "walkthrough.mp4", mimeType: "video/mp4", buffer: Buffer.alloc(2048, 1) },
      { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("x") },
    ]);
    const videos = page.getByTestId("video-strip");
    await videos.getByText("Transcribing 40%").waitFor({ timeout: TIMEOUT });
    await shot(page, "video-transcribing", page.locator(".composer"));
    await videos.getByText("Ready · 1:05:09").waitFor({ timeout: TIMEOUT });
    await pick("Attach audio to transcribe", [{ name: "meeting.mp3", mimeType: "audio/mpeg", buffer: Buffer.alloc(1024, 2) }]);
    await page.getByTestId("transcription-strip").getByText("Ready 1:05").waitFor({ timeout: TIMEOUT });
    await shot(page, "strips-ready", page.locator(".composer"));

    // Ready transcriptions let an empty composer send.
    await composer.fill("");
    const before = built.standin.state.chatPosts.length;
    await page.getByRole("button", { name: "Send", exact: true }).click();
    await until("the turn", () => built.standin.state.chatPosts.length > before);
    const post = built.standin.state.chatPosts.at(-1);
    assert.equal(post.message, "");
    assert.equal(post.video_ids.length, 1);
    assert.equal(post.transcription_ids.length, 1);
    const bubble = page.locator(".chat-row--user").last();
    await bubble.locator(".chat-badge--upload", { hasText: "VIDEO" }).waitFor({ timeout: TIMEOUT });
    await bubble.locator(".chat-badge--upload", { hasText: "TRANSCRIPT" }).waitFor({ timeout: TIMEOUT });
    await shot(page, "badges");
    // The strips stay after the send.
    assert.equal(await page.getByTestId("video-strip").locator("li").count(), 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
