// The activity view and the project screens in headless Chromium with the program's own components:
// the project panel's three tabs, the projects list, a running status line with its live list, and
// an answer's opened activity panel. Saves a screenshot of each.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { FRONTEND, SCREENSHOTS, standinPage } from "./browser.mjs";

let built;
let page;

before(async () => {
  built = await standinPage({ root: path.join(FRONTEND, "e2e/agent-views"), base: "./" });
  page = await built.browser.context.newPage();
  await page.setViewportSize({ width: 460, height: 600 });
});

after(async () => {
  await built?.close();
});

async function open(view) {
  const errors = [];
  page.removeAllListeners("pageerror");
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${built.origin}/index.html?view=${view}`);
  await page.locator("body[data-ready=true]").waitFor();
  return errors;
}

test("the project panel's three tabs", async () => {
  const errors = await open("panel");
  await page.getByText("OldTown.uproject").waitFor();
  assert.deepEqual(await page.getByRole("tab").allTextContents(), ["Files", "Changes 2", "Terminal 2"]);
  await page.getByText("Content").click();
  await page.getByText("streets.json").waitFor();
  await page.screenshot({ path: path.join(SCREENSHOTS, "workspace-files.png") });
  await page.getByRole("tab", { name: "Changes 2" }).click();
  assert.deepEqual(await page.locator(".ws-card .activity-note").allTextContents(), ["+3 −0", "+5 −4"]);
  await page.screenshot({ path: path.join(SCREENSHOTS, "workspace-changes.png") });
  await page.getByRole("tab", { name: "Terminal 2" }).click();
  assert.deepEqual(await page.locator(".ws-exit").allTextContents(), ["Failed · exit 1", "Success"]);
  await page.screenshot({ path: path.join(SCREENSHOTS, "workspace-terminal.png") });
  assert.deepEqual(errors, []);
});

test("the projects list with the current project open", async () => {
  const errors = await open("projects");
  await page.getByText("Working in this chat").waitFor();
  await page.screenshot({ path: path.join(SCREENSHOTS, "projects-list.png") });
  assert.deepEqual(errors, []);
});

test("a running status line with the live list", async () => {
  const errors = await open("running");
  const line = page.getByTestId("action-status-line");
  assert.match(await line.textContent(), /^\$ npm run build -- --level OldTown14 s$/);
  assert.deepEqual(await page.locator(".live-activity .activity-row .activity-text").allTextContents(), ["Read 3 items", "Edited …/Content/streets.json"]);
  await page.screenshot({ path: path.join(SCREENSHOTS, "activity-running.png") });
  assert.deepEqual(errors, []);
});

test("an answer's opened activity panel with a change row and a command row", async () => {
  const errors = await open("panel-done");
  await page.getByRole("button", { name: /Done in 14 s · 5 actions/ }).click();
  assert.equal(await page.locator('.activity-row[data-kind="change"] .diff-line--added').count(), 5);
  assert.equal(await page.locator('.activity-row[data-kind="command"] pre').textContent(), "checking streets.json\n3 streets, 0 problems");
  await page.screenshot({ path: path.join(SCREENSHOTS, "activity-panel.png") });
  assert.deepEqual(errors, []);
});
