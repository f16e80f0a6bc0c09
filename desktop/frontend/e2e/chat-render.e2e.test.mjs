// A streamed answer from the service stand-in, rendered in headless Chromium with the program's
// message components: a formula, a table, a code block and a preview card, all offline (every
// request that leaves the machine is refused and recorded). Saves a screenshot.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { FRONTEND, patience, SCREENSHOTS, standinPage } from "./browser.mjs";

const HARNESS = path.join(FRONTEND, "e2e/chat-render");

let standin;
let origin;
let browser;
let built;

before(async () => {
  built = await standinPage({ root: HARNESS, base: "./" });
  ({ standin, origin, browser } = built);
});

after(async () => {
  await built?.close();
});

test("a rich answer renders offline with a formula, a table, a code block and a preview card", async () => {
  const outside = [];
  await browser.context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.hostname === "127.0.0.1") return route.continue();
    outside.push(url.href);
    return route.abort();
  });
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const fontsServed = [];
  page.on("response", (r) => {
    if (/KaTeX_.*\.woff2$/.test(r.url()) && r.ok()) fontsServed.push(new URL(r.url()).origin);
  });

  await page.goto(`${origin}/index.html?q=${encodeURIComponent("Show me a rich answer")}`);
  await page.locator('[data-state="done"]').waitFor({ timeout: patience(15_000) });
  await page.evaluate(() => document.fonts.ready);
  await page.locator(".mcp-preview-card__image").evaluate((img) => (img.complete ? null : new Promise((r) => (img.onload = r))));

  const seen = await page.evaluate(() => ({
    formulas: document.querySelectorAll(".bubble-assistant .katex").length,
    display: document.querySelectorAll(".bubble-assistant .katex-display").length,
    tableCells: [...document.querySelectorAll(".chat-table td")].map((td) => td.textContent),
    codeLabel: document.querySelector(".chat-code__lang")?.textContent,
    codeLines: document.querySelectorAll(".chat-code__line").length,
    card: document.querySelector(".mcp-preview-card")?.getAttribute("aria-label"),
    cardButton: document.querySelector(".mcp-preview-card__action")?.textContent,
    pictureWidth: document.querySelector(".mcp-preview-card__image")?.naturalWidth,
    katexFont: document.fonts.check("16px KaTeX_Main"),
  }));
  assert.deepEqual(seen, {
    formulas: 2,
    display: 1,
    tableCells: ["Poster", "A3", "Orange", "Flyer", "A5", "Black"],
    codeLabel: "Python",
    codeLines: 2,
    card: "Design ready",
    cardButton: "Edit in Canva",
    pictureWidth: 480,
    katexFont: true,
  });
  assert.ok(fontsServed.length > 0 && fontsServed.every((o) => o === origin), "KaTeX fonts come with the page");

  const file = path.join(SCREENSHOTS, "chat-render.png");
  // Tall enough for the whole answer, which scrolls inside the chat stage.
  await page.setViewportSize({ width: 1100, height: 1500 });
  await page.screenshot({ path: file });
  assert.ok(fs.statSync(file).size > 10_000);

  // The card's button opens the design elsewhere; this window stays where it is.
  const before = page.url();
  const popup = page.waitForEvent("popup");
  await page.locator(".mcp-preview-card__action").click();
  const opened = await popup;
  await opened.waitForLoadState().catch(() => {});
  assert.equal(page.url(), before);
  // The opened tab asked for the design's edit page (refused here, as everything outside is).
  assert.ok(outside.includes("https://www.canva.com/design/DAGstandin1/edit"), outside.join(", "));
  await opened.close();

  assert.deepEqual(
    outside.filter((u) => !u.startsWith("https://www.canva.com/design/DAGstandin1/edit")),
    [],
    "nothing but the opened design left the machine",
  );
  assert.deepEqual(errors, []);
  await page.close();
});
