// Attachments, generated images and streamed documents in headless Chromium against the service
// stand-in: pictures scaled down before they are sent, a PDF read with every outside address blocked,
// a Word file previewed without its script link, a generated image saved through the bridge's
// write_bytes to the save dialog's path, and a document that grows on the side stage and saves its
// markdown export. Screenshots of the image viewer and the document panel.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { FRONTEND, patience, SCREENSHOTS, standinPage, CHROMIUM_SHELL_FACTS } from "./browser.mjs";

const EMAIL = "stage@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");
const FIXTURES = path.join(FRONTEND, "src/conversation/attachments/fixtures");

let built;
let png;

before(async () => {
  ({ makePng: png } = await import(path.resolve(FRONTEND, "../../service-standin/src/images.mjs")));
  built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
});

after(async () => {
  await built?.close();
});

/** Width and height from a JPEG's frame header. */
function jpegSize(bytes) {
  assert.deepEqual([...bytes.subarray(0, 2)], [0xff, 0xd8], "a JPEG");
  for (let at = 2; at < bytes.length;) {
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xc0 && marker <= 0xc2) return { width: bytes.readUInt16BE(at + 7), height: bytes.readUInt16BE(at + 5) };
    at += 2 + length;
  }
  throw new Error("no frame header");
}

async function openSignedIn({ blockOutside = false } = {}) {
  const context = await built.browser.context.browser().newContext({ viewport: { width: 1400, height: 860 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  if (blockOutside) {
    const allowed = [new URL(built.origin).host, new URL(built.standin.url).host];
    await context.route("**/*", (route) => (allowed.includes(new URL(route.request().url()).host) ? route.continue() : route.abort()));
  }
  // The desktop bridge as the program answers it: the save dialog picks a path, write_bytes is recorded.
  await page.addInitScript((facts) => {
    window.__bridgeCalls = [];
    const answers = {
      ...facts,
      get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
      "shell:window.label": "main",
      write_bytes: null,
    };
    window.webkit = {
      messageHandlers: {
        corvantis: {
          postMessage: async (text) => {
            const { cmd, args } = JSON.parse(text);
            window.__bridgeCalls.push({ cmd, args });
            if (cmd === "shell:dialog.save") return JSON.stringify(`/home/e2e/Saved/${String(args.defaultPath).split("/").pop()}`);
            if (cmd in answers) return JSON.stringify(answers[cmd]);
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
  const calls = (cmd) => page.evaluate((c) => window.__bridgeCalls.filter((x) => x.cmd === c), cmd);
  return { page, composer, errors, calls, close: () => context.close() };
}

async function attach(page, files) {
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "Show tools" }).click();
  await page.getByRole("menuitem", { name: "Attach files" }).click();
  await (await chooser).setFiles(files);
}

async function sendAndWait(page, composer, text) {
  const before = built.standin.state.chatPosts.length;
  await composer.fill(text);
  await page.getByRole("button", { name: "Send", exact: true }).click();
  const end = Date.now() + patience(20_000);
  while (built.standin.state.chatPosts.length === before && Date.now() < end) await page.waitForTimeout(50);
  return built.standin.state.chatPosts.at(-1);
}

test("pictures are scaled down to 1568 px JPEG, smaller ones keep their size", async () => {
  const { page, composer, errors, close } = await openSignedIn();
  try {
    await attach(page, [
      { name: "big.png", mimeType: "image/png", buffer: png(4000, 3000) },
      { name: "small.png", mimeType: "image/png", buffer: png(1000, 800) },
    ]);
    await page
      .locator(".attachment-tile[data-state=ready]")
      .nth(1)
      .waitFor({ timeout: patience(20_000) });
    const post = await sendAndWait(page, composer, "look at these");
    assert.deepEqual(
      post.images.map((i) => [i.filename, i.mime_type]),
      [
        ["big.png", "image/jpeg"],
        ["small.png", "image/jpeg"],
      ],
    );
    assert.deepEqual(jpegSize(Buffer.from(post.images[0].data_base64, "base64")), { width: 1568, height: 1176 });
    assert.deepEqual(jpegSize(Buffer.from(post.images[1].data_base64, "base64")), { width: 1000, height: 800 });
    assert.equal(post.file_context, "[Image attached: big.png] (1568×1176, vision input)\n\n[Image attached: small.png] (1000×800, vision input)");
    assert.equal(await page.getByTestId("attachment-strip").count(), 0);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a PDF is read with every outside address blocked; a Word file is previewed without its script link", async () => {
  const { page, composer, errors, close } = await openSignedIn({ blockOutside: true });
  try {
    await attach(page, [path.join(FIXTURES, "plan.docx"), path.join(FIXTURES, "two-pages.pdf")]);
    const html = page.getByTestId("file-preview-html");
    await html.waitFor({ timeout: patience(20_000) });
    assert.match(await html.innerText(), /Tower plan/);
    assert.equal(await html.locator("a").count(), 1);
    assert.equal(await html.locator("a").getAttribute("href"), null);
    await page
      .locator(".attachment-tile[data-state=ready]")
      .nth(1)
      .waitFor({ timeout: patience(20_000) });
    const post = await sendAndWait(page, composer, "read these");
    assert.match(post.file_context, /--- File: plan\.docx ---\nTower plan\n\nRead the notes/);
    // The service gets the context trimmed at its ends.
    assert.match(post.file_context, /\n--- Página 1 ---\nFirst page\n\n--- Página 2 ---\nSecond page$/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("draw a cat: the viewer shows the picture and Download writes its bytes to the dialog's path", async () => {
  const { page, composer, errors, calls, close } = await openSignedIn();
  try {
    await page.getByRole("button", { name: "Show tools" }).click();
    await page.getByRole("menuitemcheckbox", { name: "Image" }).click();
    await composer.fill("draw a cat");
    await page.getByRole("button", { name: "Send", exact: true }).click();
    const viewer = page.getByTestId("image-viewer");
    await viewer.locator("img.stage-picture").waitFor({ timeout: patience(15_000) });
    await page.waitForFunction(() => document.querySelector("[data-testid=image-viewer] img")?.complete === true);
    await page.screenshot({ path: path.join(SCREENSHOTS, "stage-image-viewer.png") });
    await viewer.getByRole("button", { name: "Download" }).click();
    await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === "write_bytes"));
    const [dialog] = await calls("shell:dialog.save");
    assert.deepEqual(dialog.args, {
      defaultPath: `/home/e2e/Downloads/${dialog.args.defaultPath.split("/").pop()}`,
      title: "Save image",
      filters: [{ name: "PNG", extensions: ["png"] }],
    });
    assert.match(dialog.args.defaultPath, /\/norwenthal-img-[0-9a-f]{16}\.png$/);
    const [write] = await calls("write_bytes");
    assert.equal(write.args.path, `/home/e2e/Saved/${dialog.args.defaultPath.split("/").pop()}`);
    const { PICTURE_PNG } = await import(path.resolve(FRONTEND, "../../service-standin/src/images.mjs"));
    assert.equal(write.args.contentsBase64, PICTURE_PNG.toString("base64"));
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a streamed document grows on the side stage and its MD export is saved", async () => {
  const { page, composer, errors, calls, close } = await openSignedIn();
  try {
    await composer.fill("please write a document about the towers");
    await page.getByRole("button", { name: "Send", exact: true }).click();
    const panel = page.getByTestId("document-panel");
    // The text grows while the stream goes on: several lengths are seen before it ends.
    const lengths = new Set();
    const end = Date.now() + patience(15_000);
    while (Date.now() < end) {
      const state = await page.evaluate(() => {
        const el = document.querySelector("[data-testid=document-panel]");
        return el ? { streaming: el.getAttribute("data-streaming"), length: el.querySelector(".stage-document-body")?.textContent?.length ?? 0 } : null;
      });
      if (state?.streaming === "true") lengths.add(state.length);
      if (state?.streaming === "false") break;
      await page.waitForTimeout(40);
    }
    assert.ok(lengths.size >= 3, `the document grew in steps: ${[...lengths]}`);
    await panel.getByRole("table").waitFor();
    await page.getByTestId("document-chip").waitFor();
    await page.screenshot({ path: path.join(SCREENSHOTS, "stage-document-panel.png") });
    await panel.getByRole("button", { name: "Download" }).click();
    assert.equal(await panel.getByRole("button", { name: "PDF" }).isDisabled(), true);
    await panel.getByRole("button", { name: "MD" }).click();
    await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === "write_bytes"));
    const [dialog] = await calls("shell:dialog.save");
    assert.deepEqual(dialog.args, { defaultPath: "/home/e2e/Downloads/Tower plan.md", title: "Tower plan.md", filters: [] });
    const [write] = await calls("write_bytes");
    const { DOCUMENTS } = await import(path.resolve(FRONTEND, "../../service-standin/src/documents.mjs"));
    assert.equal(Buffer.from(write.args.contentsBase64, "base64").toString("utf8"), DOCUMENTS["standin-plan"].markdown);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
