// The "Tasks" and "Agents" sections and the chat's approval dialog in headless Chromium against the
// service stand-in, with the program's own components: tasks are sent in the three lanes, approved
// whole and per action, continued, cancelled and opened in Word on this computer; a new agent gets a
// photo under its draft key and keeps it when saved. Saves screenshots of the task list, a task
// detail with its approval panel, the approval dialog over the chat and the agent editor.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { FRONTEND, patience, SCREENSHOTS, standinPage } from "./browser.mjs";
import { keepNoticesOf, noticeShown } from "./notices.mjs";

const TOKEN = "tok-e2e-ana";
let built;
let page;
let errors;

before(async () => {
  built = await standinPage({
    root: path.join(FRONTEND, "e2e/task-sections"),
    base: "./",
    standinOptions: { tokens: { [TOKEN]: "ana" }, agents: { desktop: true } },
  });
  page = await built.browser.context.newPage();
  await keepNoticesOf(page);
  await page.setViewportSize({ width: 1100, height: 900 });
  errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
});

after(async () => {
  await built?.close();
});

async function open(view = "tasks") {
  await page.goto(`${built.origin}/index.html?token=${TOKEN}&view=${view}`);
  await page.locator("body[data-ready=true]").waitFor();
}

const toast = (text, timeout = patience(30_000)) => noticeShown(page, text, timeout);
const book = () => built.standin.state.tasks;
const taskNamed = (instruction) =>
  book()
    .list("ana")
    .find((t) => t.instruction === instruction);

async function sendTask(text, when) {
  await page.getByRole("textbox", { name: "New task" }).fill(text);
  await page.getByText(when, { exact: true }).click();
  await page.getByRole("button", { name: "Send", exact: true }).click();
}

/** Moves a stand-in task on until it waits for approval; the list's next poll shows it. */
function toApproval(instruction) {
  const task = taskNamed(instruction);
  while (task.status !== "waiting_approval") book().advance("ana", task.id);
  return task;
}

async function openTask(title) {
  await page.getByRole("button", { name: new RegExp(`^${title}`) }).click();
  await page.getByRole("heading", { level: 2, name: title }).waitFor();
}

test("tasks are sent in the three lanes and listed by section", async () => {
  await open();
  await page.getByText("Norwenthal works on your tasks while you are away and asks before anything sensitive.").waitFor();
  await sendTask("Summarise the level notes", "Do it now");
  // Toasts drop a closing full stop.
  await toast("Norwenthal is on it. You will get a notification when it is done");
  await sendTask("Check the build later", "In 1 hour");
  await page.getByText(/^Scheduled for .+\. Norwenthal will take care of it$/).waitFor();
  await sendTask("Back up the kit", "Every day");
  await toast("Saved as a recurring task (Every day). Norwenthal will repeat it on its own");
  await page.getByRole("region", { name: "In progress" }).getByText("Summarise the level notes").waitFor();
  await page.getByRole("region", { name: "Scheduled" }).getByText("Check the build later").waitFor();
  assert.deepEqual(
    built.standin.state.tasks.schedules.get("ana").map((s) => s.every_minutes),
    [1440],
  );
  await page.screenshot({ path: path.join(SCREENSHOTS, "tasks-list.png") });
  assert.deepEqual(errors, []);
});

test("a task's one action is allowed, another's are answered one by one", async () => {
  await open();
  await sendTask("Send the weekly report", "Do it now");
  await sendTask("Send and draft the notes", "Do it now");
  await page.getByRole("region", { name: "In progress" }).getByText("Send and draft the notes").waitFor();
  toApproval("Send the weekly report");
  toApproval("Send and draft the notes");
  await page
    .getByRole("region", { name: "Needs your OK" })
    .getByText("Send and draft the notes")
    .waitFor({ timeout: patience(15_000) });

  await openTask("Send the weekly report");
  const panel = page.getByRole("region", { name: "Permission required" });
  await panel.getByText("Send · Acts outside the app").waitFor();
  await panel.getByText("team@example.test · Send the weekly report").waitFor();
  await panel.getByRole("button", { name: "Allow", exact: true }).click();
  await toast("Decision saved");
  await page.getByText("Sent: Send the weekly report").waitFor();
  assert.equal(taskNamed("Send the weekly report").status, "completed");

  await page.getByRole("button", { name: "All tasks" }).click();
  await openTask("Send and draft the notes");
  await panel.getByRole("button", { name: "Allow all" }).waitFor();
  await page.screenshot({ path: path.join(SCREENSHOTS, "task-detail-approval.png") });
  await panel.getByRole("button", { name: "Allow: Draft: Send and draft the notes" }).click();
  await panel.getByRole("button", { name: "Allow: Draft: Send and draft the notes" }).waitFor({ state: "detached" });
  assert.deepEqual(
    taskNamed("Send and draft the notes").actions.map((a) => a.state),
    ["pending_approval", "executed"],
  );
  await panel.getByRole("button", { name: "Deny", exact: true }).click();
  await toast("Decision saved");
  assert.deepEqual(
    taskNamed("Send and draft the notes").actions.map((a) => a.state),
    ["rejected", "executed"],
  );
  await page.getByRole("region", { name: "Proposed actions" }).getByText("Draft · Done").waitFor();
  assert.deepEqual(errors, []);
});

test("a follow-up opens the new task, which can be cancelled; Open in Word asks this computer", async () => {
  await open();
  await openTask("Send the weekly report");
  await page.getByRole("textbox", { name: "Continue this task" }).fill("Also send it to the leads");
  await page.getByRole("button", { name: "Continue", exact: true }).click();
  await page.getByRole("heading", { level: 2, name: "Also send it to the leads" }).waitFor();
  await page.getByText("Continues an earlier task").waitFor();
  assert.equal(taskNamed("Also send it to the leads").parent_task_id, taskNamed("Send the weekly report").id);
  await page.getByRole("button", { name: "Cancel task" }).click();
  await toast("Task cancelled");
  assert.equal(taskNamed("Also send it to the leads").status, "cancelled");

  await page.getByRole("button", { name: "View earlier task" }).click();
  await page.getByRole("heading", { level: 2, name: "Send the weekly report" }).waitFor();
  await page.getByRole("button", { name: "Open in Word" }).click();
  await page.getByRole("heading", { level: 2, name: "Open in Word · Send the weekly report" }).waitFor();
  const local = book()
    .list("ana")
    .find((t) => t.runtime === "desktop");
  assert.deepEqual(
    [local.status, local.steps[0].capability, local.parent_task_id],
    ["waiting_runtime", "document.open_word", taskNamed("Send the weekly report").id],
  );
  assert.equal(await page.evaluate(() => window.__wakes.length), 1);
  assert.deepEqual(errors, []);
});

test("a new agent gets a photo under its draft key and keeps it when saved", async () => {
  await open("agents");
  await page.getByRole("button", { name: "New agent" }).click();
  await page.getByRole("textbox", { name: "Name" }).fill("Scout");
  await page.getByRole("textbox", { name: "Main goal" }).fill("Finds reference photos for the old town");
  await page.getByRole("textbox", { name: "Preferences (one per line)" }).fill("Short lists\n\n  Only free licences ");
  const dataUrl = await page.evaluate(() => {
    const c = document.createElement("canvas");
    c.width = 600;
    c.height = 600;
    const g = c.getContext("2d");
    g.fillStyle = "#17c3b2";
    g.fillRect(0, 0, 600, 600);
    g.fillStyle = "#fff";
    g.font = "bold 200px sans-serif";
    g.textAlign = "center";
    g.fillText("S", 300, 370);
    return c.toDataURL("image/png");
  });
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("button", { name: "Change photo" }).click()]);
  await chooser.setFiles({ name: "scout.png", mimeType: "image/png", buffer: Buffer.from(dataUrl.split(",")[1], "base64") });
  await page.getByRole("button", { name: "Set", exact: true }).click();
  await toast("Photo updated", patience(15_000));
  const upload = built.standin.state.profiles.uploads.at(-1);
  assert.match(upload.target, /^agent:[0-9a-f]{25}$/);
  await page.screenshot({ path: path.join(SCREENSHOTS, "agent-editor.png") });
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await toast("Saved");
  const saved = built.standin.state.tasks.agentList("ana").find((a) => a.name === "Scout");
  assert.deepEqual(saved.preferences, ["Short lists", "Only free licences"]);
  assert.match(saved.avatar_url, /\/avatars\/[0-9a-f]{32}$/);
  const row = page.getByRole("listitem").filter({ hasText: "Scout" });
  assert.equal(await row.locator("img.agent-photo").getAttribute("src"), saved.avatar_url);
  assert.deepEqual(errors, []);
});

test("the chat's approval dialog answers the newest waiting card", async () => {
  await open("chat");
  await page.evaluate(() => {
    const d = window.__driver;
    d.setTools((t) => ({ ...t, task: true }));
    d.setComposer("Send the build notes");
    d.submitComposer();
  });
  await page.waitForFunction(() => window.__driver.getState().messages.some((m) => m.taskCard));
  const instruction = "Send the build notes";
  const dialog = page.getByRole("dialog", { name: "Permission required" });
  // The card is followed by the driver's own polling; the stand-in moves it on with each look.
  await dialog.waitFor({ timeout: patience(20_000) });
  await dialog.getByText(`Send: ${instruction}`).waitFor();
  await page.screenshot({ path: path.join(SCREENSHOTS, "chat-approval-dialog.png") });
  await dialog.getByRole("button", { name: "Allow", exact: true }).click();
  await dialog.waitFor({ state: "detached" });
  assert.equal(taskNamed(instruction).status, "completed");
  assert.equal(await page.evaluate(() => window.__driver.getState().messages.find((m) => m.taskCard)?.taskCard.status), "completed");
  assert.deepEqual(errors, []);
});

test("inside the dark hub the sections take the sheet's texts and surfaces, under one title", async () => {
  await open("hub-tasks");
  const panel = page.getByTestId("hub-panel-tasks");
  await panel.getByRole("textbox", { name: "New task" }).waitFor();
  assert.equal(await panel.getByRole("heading", { name: "Tasks", exact: true }).count(), 1);
  const look = await page.evaluate(() => {
    const sheet = getComputedStyle(document.querySelector(".hub-sheet"));
    const block = getComputedStyle(document.querySelector(".hub-panel .tasks-block"));
    const box = getComputedStyle(document.querySelector(".hub-panel .tasks-block textarea"));
    return {
      sheet: sheet.color,
      title: getComputedStyle(document.querySelector(".hub-panel .tasks-block h3")).color,
      block: block.backgroundColor,
      box: box.backgroundColor,
      typed: box.color,
    };
  });
  // The light page's white card and its near-black texts would be unreadable on the dark sheet.
  assert.equal(look.title, look.sheet);
  assert.equal(look.typed, look.sheet);
  for (const surface of [look.block, look.box]) assert.doesNotMatch(surface, /^rgba?\(2[0-9]{2}, 2[0-9]{2}, 2[0-9]{2}(, 1)?\)$/);
  await page.screenshot({ path: path.join(SCREENSHOTS, "hub-tasks.png") });
  await open("hub-agents");
  await page.getByTestId("hub-panel-agents").getByRole("button", { name: "New agent" }).waitFor();
  await page.screenshot({ path: path.join(SCREENSHOTS, "hub-agents.png") });
  assert.deepEqual(errors, []);
});
