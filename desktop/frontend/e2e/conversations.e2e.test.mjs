// Conversations in headless Chromium against the service stand-in: the sidebar lists, opens and
// deletes chats (a refused delete keeps the chat), the rail and the "Code" mode; a two-question card
// answered by keyboard sends the exact reply; "Mark task as done" reaches the stand-in, and a refused
// close says so. Screenshots of the sidebar and of both cards.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import path from "node:path";
import { FRONTEND, openSignedIn, patience, SCREENSHOTS, standinPage } from "./browser.mjs";
import { noticeShown } from "./notices.mjs";

const EMAIL = "conversations@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

let built;
let win;
let page;
let composer;
let errors;

before(async () => {
  built = await standinPage({ root: FRONTEND, standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } } });
  win = await openSignedIn(built, { email: EMAIL, password: PASSWORD });
  ({ page, composer, errors } = win);
});

after(async () => {
  await win?.close();
  await built?.close();
});

const state = () => built.standin.state;
const rows = () => page.getByTestId("chat-row");
const rowTitles = () => page.locator(".sidebar-row-title").allTextContents();
const shot = (name, locator = page) => locator.screenshot({ path: path.join(SCREENSHOTS, name) });

async function send(text, answer) {
  await composer.fill(text);
  await composer.press("Enter");
  await page.locator(".bubble-assistant", { hasText: answer }).waitFor({ timeout: patience(15_000) });
}

const toast = (text) => noticeShown(page, text, patience(5_000));

test("the sidebar lists, opens and deletes conversations, and a refused delete keeps the chat", async () => {
  await page.getByText("No chats yet. Start a conversation.").waitFor();
  await send("Plan the harbour district", "You said: Plan the harbour district");
  await page.getByRole("button", { name: "New chat" }).click();
  await send("Sketch the market square", "You said: Sketch the market square");
  await page.waitForFunction(() => document.querySelectorAll("[data-testid=chat-row]").length === 2);
  assert.deepEqual(await rowTitles(), ["Sketch the market square", "Plan the harbour district"]);
  await shot("sidebar-rows.png", page.getByTestId("chat-sidebar"));

  // Opening the older one shows its messages.
  await page.locator(".sidebar-row-title", { hasText: "Plan the harbour district" }).click();
  await page.locator(".bubble-user", { hasText: "Plan the harbour district" }).waitFor();
  assert.equal(await page.locator(".sidebar-row--active .sidebar-row-title").textContent(), "Plan the harbour district");

  // The service refuses the delete: the chat stays listed and shown, and the screen says so.
  state().refuseNext.delete = 1;
  const harbour = rows().filter({ hasText: "Plan the harbour district" });
  await harbour.hover();
  await harbour.getByRole("button", { name: "Chat options" }).click();
  await page.getByRole("menuitem", { name: "Delete" }).waitFor();
  await shot("sidebar-row-menu.png", page.getByTestId("chat-sidebar"));
  await page.getByRole("menuitem", { name: "Delete" }).click();
  await toast("Could not delete conversation.");
  assert.deepEqual(await rowTitles(), ["Sketch the market square", "Plan the harbour district"]);
  assert.equal(await page.locator(".bubble-user", { hasText: "Plan the harbour district" }).count(), 1);

  // Deleted for real: the row goes, a new chat starts, and the service no longer lists it.
  await harbour.hover();
  await harbour.getByRole("button", { name: "Chat options" }).click();
  await page.getByRole("menuitem", { name: "Delete" }).click();
  await page.waitForFunction(() => document.querySelectorAll("[data-testid=chat-row]").length === 1);
  assert.equal(await page.locator(".bubble-user").count(), 0);
  const user = [...state().store.byUser.keys()][0];
  assert.deepEqual(
    state()
      .store.list(user, 30)
      .map((c) => c.title),
    ["Sketch the market square"],
  );
  assert.deepEqual(errors, []);
});

test("the rail and the Code mode", async () => {
  await page.getByRole("button", { name: "Collapse sidebar" }).click();
  await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
  await shot("sidebar-rail.png", page.getByTestId("chat-sidebar"));
  await page.getByRole("button", { name: "Expand sidebar" }).click();
  await page.getByRole("tab", { name: "Code" }).click();
  await page.getByText("Work on code inside a folder").waitFor();
  await shot("sidebar-code.png", page.getByTestId("chat-sidebar"));
  await page.getByRole("tab", { name: "Chats" }).click();
  await rows().first().waitFor();
  assert.deepEqual(errors, []);
});

test("a two-question card answered by keyboard sends the exact reply", async () => {
  await page.getByRole("button", { name: "New chat" }).click();
  await send("Please ask me first about the village", "I can lay out the village.");
  const card = page.getByTestId("questions");
  await card.waitFor();
  await shot("questions-card.png", card);
  await card.getByRole("button", { name: /Timber/ }).focus();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("1");
  await card.getByText("How many houses?").waitFor();
  await page.keyboard.press("2");
  await card.getByRole("button", { name: "Send answers" }).waitFor();
  await shot("questions-review.png", card);
  const before = state().chatPosts.length;
  await page.keyboard.press("Enter");
  // The reply is read from the service's record, so the wait is for the post itself.
  for (const end = Date.now() + patience(20_000); state().chatPosts.length === before && Date.now() < end;) await page.waitForTimeout(50);
  await page.waitForFunction((n) => document.querySelectorAll(".bubble-assistant").length >= n, 2);
  const post = state().chatPosts[before];
  assert.equal(post.message, "My answers:\n- Style: Timber\n- Size: Twenty");
  assert.equal(post.agent_mode, true);
  // The reply is not shown again; the record under the questions shows the answers.
  const record = page.getByTestId("answered-questions");
  await record.waitFor();
  assert.deepEqual(
    (await record.locator(".chat-answered-answer").allTextContents()).map((s) => s.trim()),
    ["Timber", "Twenty"],
  );
  assert.equal(await page.locator(".bubble-user", { hasText: "My answers:" }).count(), 0);
  assert.deepEqual(errors, []);
});

test("Mark task as done reaches the service, and a refused close says so", async () => {
  await page.getByRole("button", { name: "New chat" }).click();
  await send("Please wrap up the street", "The street is laid out.");
  const card = page.getByTestId("followups");
  await card.waitFor();
  await shot("followups-card.png", card);
  const chatId = state().chatPosts.at(-1).session_id;
  state().refuseNext.closeTask = 1;
  await card.getByRole("button", { name: /Mark task as done/ }).click();
  await toast("Couldn't close the task. Try again.");
  assert.equal(state().closedTasks.includes(chatId), false);
  await card.getByRole("button", { name: /Mark task as done/ }).click();
  await page.getByTestId("followups-closed").waitFor();
  assert.match(await page.getByTestId("followups-closed").textContent(), /Task marked as done/);
  assert.deepEqual(
    state().closedTasks.filter((id) => id === chatId),
    [chatId],
  );
  await shot("followups-closed.png", page.locator(".chat-messages"));
  assert.deepEqual(errors, []);
});
