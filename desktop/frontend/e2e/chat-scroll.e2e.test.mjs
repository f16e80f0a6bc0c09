// The message list follows the conversation in a real layout: headless Chromium, the real chat screen,
// the service stand-in with a long conversation in its history and a long, slowly streamed answer.
// Opening the conversation shows its end; a sent message and the answer streaming under it stay in
// view; a user who scrolls up to read is left there while the answer grows, and followed again once
// back at the end.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { FRONTEND, patience, standinPage, stubShellBridge } from "./browser.mjs";

const EMAIL = "scroll@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");
const USER = "scroll";
const EARLIER = "A long earlier conversation";
const WIDE = "A conversation with a wide table";
// The end counts as in view within a few pixels (rounding of fractional layout).
const AT_END_PX = 4;

let built;

before(async () => {
  built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
  const { store } = built.standin.state;
  store.ensure(USER, "earlier-long", EARLIER);
  for (let i = 0; i < 40; i++) {
    const text = `Message ${i}. ` + "These lines only make the conversation taller than the window. ".repeat(3);
    store.append(USER, "earlier-long", { role: i % 2 ? "assistant" : "user", content: text });
  }
  // A table far wider than any window: its own box scrolls sideways.
  const columns = Array.from({ length: 14 }, (_, i) => `Column_${i}_with_a_long_heading`);
  store.ensure(USER, "wide-table", WIDE);
  store.append(USER, "wide-table", { role: "user", content: "Compare everything" });
  store.append(USER, "wide-table", {
    role: "assistant",
    content: `Here it is.\n\n| ${columns.join(" | ")} |\n|${columns.map(() => " --- |").join("")}\n| ${columns.map((_, i) => `value ${i}`).join(" | ")} |\n\nThat was all.`,
  });
});

async function signedInPage(width, height) {
  const page = await built.browser.context.newPage();
  await page.setViewportSize({ width, height });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await stubShellBridge(page, { get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "", downloads_dir: "", username: "e2e" } });
  await page.goto(`${built.origin}/index.html`);
  const composer = page.getByRole("textbox", { name: "Build something…" });
  // A later page of the same browser finds the session of the first one.
  const email = page.getByLabel("Email");
  await email
    .or(composer)
    .first()
    .waitFor({ timeout: patience(15_000) });
  if (await email.isVisible()) {
    await email.fill(EMAIL);
    await page.getByLabel("Password").fill(PASSWORD);
    await page.getByRole("button", { name: "Sign in" }).click();
  }
  await composer.waitFor({ timeout: patience(15_000) });
  return { page, errors, composer };
}

after(async () => {
  await built?.close();
});

test("the list shows a conversation's end, follows a send and its streamed answer, and leaves a reader alone", async () => {
  const { page, errors, composer } = await signedInPage(1000, 560);

  const scroller = page.locator(".chat-scroll");
  const view = () => scroller.evaluate((el) => ({ top: el.scrollTop, height: el.scrollHeight, gap: el.scrollHeight - el.scrollTop - el.clientHeight }));
  // The list follows growth a frame after it, and a streamed answer may grow again just before any read:
  // what is waited for is the view reaching the end.
  const reachesEnd = async (what) => {
    try {
      await page.waitForFunction(
        (most) => {
          const el = document.querySelector(".chat-scroll");
          return el.scrollHeight - el.scrollTop - el.clientHeight <= most;
        },
        AT_END_PX,
        { timeout: patience(5_000) },
      );
    } catch (error) {
      throw new Error(`${what}: the view is ${(await view()).gap}px above the end`, { cause: error });
    }
    return view();
  };
  // Waits until the list has grown past `height` (the streamed answer took another line).
  const grownPast = (height) =>
    page.waitForFunction((h) => document.querySelector(".chat-scroll").scrollHeight > h, height, { timeout: patience(8_000), polling: 50 });

  // Opening a long conversation shows its end.
  await page.locator(".sidebar-row-main", { hasText: EARLIER }).click({ timeout: patience(10_000) });
  await page.locator(".bubble-assistant", { hasText: "Message 39." }).waitFor({ timeout: patience(10_000) });
  const opened = await reachesEnd("an opened conversation");
  assert.ok(opened.top > 1000, "the conversation is taller than the window");

  // Read back to the top, then send: the new message comes into view, and the answer under it is
  // followed as it streams in.
  await scroller.evaluate((el) => (el.scrollTop = 0));
  await page.waitForTimeout(200);
  await composer.fill("Write me a long answer please");
  await composer.press("Enter");
  await page.locator(".bubble-user", { hasText: "Write me a long answer please" }).waitFor({ timeout: patience(10_000) });
  await page.locator(".bubble-assistant", { hasText: "Here is a long" }).waitFor({ timeout: patience(15_000) });
  const sent = await reachesEnd("after the send");
  await grownPast(sent.height);
  const streaming = await reachesEnd("while the answer streams");

  // The user scrolls up to read: the view stays where they put it while the answer goes on growing.
  await scroller.hover();
  await page.mouse.wheel(0, -300);
  await page.waitForFunction((top) => document.querySelector(".chat-scroll").scrollTop < top - 100, streaming.top, { timeout: patience(5_000) });
  await page.waitForTimeout(300);
  const reading = await view();
  await grownPast(reading.height);
  await page.waitForTimeout(300);
  const stillReading = await view();
  assert.ok(Math.abs(stillReading.top - reading.top) <= 1, `the reader was moved from ${reading.top} to ${stillReading.top}`);
  assert.ok(stillReading.gap > 100);

  // Back at the end, the list follows again.
  await page.mouse.wheel(0, 5_000);
  const back = await reachesEnd("after the wheel back down");
  await grownPast(back.height);
  await reachesEnd("after coming back to the end");

  const stop = page.getByRole("button", { name: "Stop", exact: true });
  if (await stop.isVisible()) await stop.click();
  assert.deepEqual(errors, []);
  await page.close();
});

test("a table wider than the window scrolls in its own box and leaves the list, the composer and the window their width", async () => {
  const { page, errors } = await signedInPage(1000, 560);
  await page.locator(".sidebar-row-main", { hasText: WIDE }).click({ timeout: patience(10_000) });
  await page.locator(".chat-table").waitFor({ timeout: patience(10_000) });
  const box = await page.evaluate(() => {
    const right = (sel) => document.querySelector(sel).getBoundingClientRect().right;
    const table = document.querySelector(".chat-table-scroll");
    return {
      page: document.documentElement.scrollWidth,
      viewport: right(".main-viewport"),
      list: right(".chat-scroll"),
      composer: right(".composer"),
      tableBox: table.clientWidth,
      tableContent: table.scrollWidth,
    };
  });
  assert.ok(box.page <= 1000, `the page is ${box.page}px wide`);
  for (const part of ["viewport", "list", "composer"]) assert.ok(box[part] <= 1000, `the ${part} ends at ${box[part]}px`);
  assert.ok(box.tableContent > box.tableBox * 2, `the table (${box.tableContent}px) scrolls in its box (${box.tableBox}px)`);
  assert.deepEqual(errors, []);
  await page.close();
});
