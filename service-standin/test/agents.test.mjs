import { after, before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { crc32, makeDocx } from "../src/docx.mjs";
import { startStandin } from "../src/server.mjs";

let standin;
const ANA = "tok-ana";
const BOB = "tok-bob";
before(async () => {
  standin = await startStandin({ port: 0, tokens: { [ANA]: "ana", [BOB]: "bob" }, agents: { desktop: true } });
});
after(() => standin.close());
beforeEach(() => {
  Object.assign(standin.state.tasks.settings, { desktop: true, notFound: false });
});

const BASE = "/api/background-agent";
async function call(path, { method = "GET", body, token = ANA, key } = {}) {
  const headers = { authorization: `Bearer ${token}` };
  if (body !== undefined) headers["content-type"] = "application/json";
  if (key) headers["idempotency-key"] = key;
  const r = await fetch(`${standin.url}${BASE}${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const type = r.headers.get("content-type") ?? "";
  const data = type.includes("json") ? await r.json() : Buffer.from(await r.arrayBuffer());
  return { status: r.status, data, type };
}
const post = (path, body = {}, options = {}) => call(path, { method: "POST", body, ...options });

async function completedTask(instruction = "Write the quarterly plan", token = ANA) {
  const { data } = await post("/tasks", { instruction, client: "web" }, { token });
  for (let i = 0; i < 3; i++) await call(`/tasks/${data.task.id}`, { token });
  return (await call(`/tasks/${data.task.id}`, { token })).data;
}

/** The stored entries of a ZIP archive, by name. */
function unzip(bytes) {
  const entries = {};
  let at = 0;
  while (bytes.readUInt32LE(at) === 0x04034b50) {
    const size = bytes.readUInt32LE(at + 18);
    const nameLength = bytes.readUInt16LE(at + 26);
    const name = bytes.subarray(at + 30, at + 30 + nameLength).toString("utf8");
    const data = bytes.subarray(at + 30 + nameLength, at + 30 + nameLength + size);
    assert.equal(crc32(data), bytes.readUInt32LE(at + 14), `crc of ${name}`);
    entries[name] = data.toString("utf8");
    at += 30 + nameLength + size;
  }
  assert.equal(bytes.readUInt32LE(bytes.length - 22), 0x06054b50);
  return entries;
}

describe("the task model", () => {
  test("tasks carry times and events, list since a time with the server's clock, and order of statuses", async () => {
    const start = Date.now();
    const done = await completedTask();
    assert.deepEqual(done.events.map((e) => e.event), ["queued", "running", "completed"]);
    assert.ok(done.created_at >= start && done.updated_at > done.created_at);
    const all = await call("/tasks");
    assert.ok(all.data.server_time >= done.updated_at);
    assert.ok(all.data.tasks.some((t) => t.id === done.id));
    const later = await call(`/tasks?since=${all.data.server_time + 1000}`);
    assert.deepEqual(later.data.tasks, []);
    assert.deepEqual((await call("/tasks", { token: BOB })).data.tasks, []);
  });

  test("scheduled and recurring tasks answer their lanes; schedules can be listed and deleted", async () => {
    const inHour = await post("/tasks", { instruction: "Remind me later", run_at: Date.now() + 3_600_000 });
    assert.equal(inHour.data.lane, "scheduled_task");
    assert.equal(inHour.data.task.status, "scheduled");
    const weekly = await post("/tasks", { instruction: "Weekly digest", every: "weekly" });
    assert.deepEqual([weekly.data.lane, weekly.data.schedule], ["schedule", { every_minutes: 10080 }]);
    const { schedules } = (await call("/schedules")).data;
    const mine = schedules.find((s) => s.instruction === "Weekly digest");
    assert.equal((await call(`/schedules/${mine.id}`, { method: "DELETE" })).status, 204);
    assert.equal((await call(`/schedules/${mine.id}`, { method: "DELETE" })).status, 404);
    assert.deepEqual((await call("/notes")).data, { notes: [] });
  });

  test("an instruction to send waits for approval; one action at a time or all at once", async () => {
    const { data } = await post("/tasks", { instruction: "Send the report to the team" });
    const id = data.task.id;
    assert.deepEqual((await post(`/tasks/${id}/approval`, { decision: "approve" })).data, { detail: "not_waiting_approval" });
    await call(`/tasks/${id}`);
    const waiting = (await call(`/tasks/${id}`)).data;
    assert.equal(waiting.status, "waiting_approval");
    assert.deepEqual(waiting.actions.map((a) => [a.id, a.kind, a.state]), [["act-1", "send", "pending_approval"]]);
    assert.equal((await post(`/tasks/${id}/approval`, { actions: { "act-9": "approve" } })).status, 422);
    assert.equal((await post(`/tasks/${id}/approval`, { actions: { "act-1": "maybe" } })).status, 422);
    const decided = await post(`/tasks/${id}/approval`, { actions: { "act-1": "reject" } });
    assert.equal(decided.data.status, "completed");
    assert.equal(decided.data.actions[0].state, "rejected");
    assert.equal(decided.data.result, "Nothing was sent.");
    assert.ok(decided.data.events.some((e) => e.event === "approval"));
  });

  test("a send that also drafts waits for two answers and stays waiting until both are given", async () => {
    const { data } = await post("/tasks", { instruction: "Send and draft the notes" });
    const id = data.task.id;
    await call(`/tasks/${id}`);
    const waiting = (await call(`/tasks/${id}`)).data;
    assert.deepEqual(waiting.actions.map((a) => [a.id, a.kind, a.state]), [["act-1", "send", "pending_approval"], ["act-2", "draft", "pending_approval"]]);
    const first = (await post(`/tasks/${id}/approval`, { actions: { "act-2": "approve" } })).data;
    assert.deepEqual([first.status, first.actions.map((a) => a.state)], ["waiting_approval", ["pending_approval", "executed"]]);
    const second = (await post(`/tasks/${id}/approval`, { actions: { "act-1": "reject" } })).data;
    assert.equal(second.status, "completed");
  });

  test("cancel and duplicate take a request without a body, as the client sends them", async () => {
    const { data } = await post("/tasks", { instruction: "Research venues" });
    const cancelled = await call(`/tasks/${data.task.id}/cancel`, { method: "POST" });
    assert.deepEqual([cancelled.status, cancelled.data.status], [200, "cancelled"]);
    const copy = await call("/agents/default/duplicate", { method: "POST" });
    assert.equal(copy.status, 200);
    await call(`/agents/${copy.data.id}`, { method: "DELETE" });
  });

  test("cancel and follow-up refuse with the service's codes", async () => {
    const { data } = await post("/tasks", { instruction: "Research venues" });
    assert.equal((await post(`/tasks/${data.task.id}/follow-up`, { instruction: "and prices" })).data.detail, "task_in_progress");
    assert.equal((await post(`/tasks/${data.task.id}/cancel`)).data.status, "cancelled");
    assert.equal((await post(`/tasks/${data.task.id}/cancel`)).data.detail, "not_cancellable");
    const next = await post(`/tasks/${data.task.id}/follow-up`, { instruction: "try again", conversation_id: "c-9" }, { key: "k-f" });
    assert.equal(next.data.task.parent_task_id, data.task.id);
    assert.equal(next.data.chat_saved, true);
  });

  test("agents: a default that stays, a limit, names required, hidden ones on request", async () => {
    const token = BOB;
    const [first] = (await call("/agents", { token })).data.agents;
    assert.deepEqual([first.id, first.is_default, first.rules.can_read], ["default", true, true]);
    assert.equal((await post("/agents", { name: "  " }, { token })).data.detail, "name_required");
    const made = await post("/agents", { name: "Researcher" }, { token });
    const copyOfDefault = await post("/agents/default/duplicate", {}, { token });
    assert.equal(copyOfDefault.data.is_default, false);
    await call(`/agents/${copyOfDefault.data.id}`, { method: "DELETE", token });
    const copy = await post(`/agents/${made.data.id}/duplicate`, {}, { token });
    assert.equal(copy.data.name, "Researcher (copy)");
    assert.equal(copy.data.is_default, false);
    await post(`/agents/${copy.data.id}/hide`, { hidden: true }, { token });
    assert.equal((await call("/agents", { token })).data.agents.length, 2);
    assert.equal((await call("/agents?include_hidden=true", { token })).data.agents.length, 3);
    await post("/agents", { name: "Three" }, { token });
    await post("/agents", { name: "Four" }, { token });
    assert.equal((await post("/agents", { name: "Six" }, { token })).data.detail, "agent_limit");
    assert.equal((await call("/agents/default", { method: "DELETE", token })).data.detail, "default_agent");
    await post("/tasks", { instruction: "Busy work", agent_id: made.data.id }, { token });
    assert.equal((await call(`/agents/${made.data.id}`, { method: "DELETE", token })).data.detail, "agent_in_use");
    assert.equal((await call(`/agents/${copy.data.id}`, { method: "DELETE", token })).status, 204);
    assert.equal((await call(`/agents/${made.data.id}`, { method: "PUT", body: { name: "Scout" }, token })).data.name, "Scout");
  });
});

describe("desktop runtimes", () => {
  test("the overview names the agent as a user reads it and offers the computer only when the switch is on", async () => {
    const overview = (await call("")).data;
    assert.deepEqual([overview.name, overview.display_name], ["Norwenthal", "Norwenthal"]);
    assert.deepEqual(overview.local_capabilities, ["document.open_word", "files.list", "files.read"]);
    standin.state.tasks.settings.desktop = false;
    const off = (await call("")).data;
    assert.deepEqual([off.desktop, off.local_capabilities], [false, []]);
    assert.equal((await post("/runtimes", { runtime_id: "", capabilities: [] })).data.detail, "runtime_not_allowed");
  });

  test("a Word step goes from asked to claimed to reported, with refusals for other runtimes and users", async () => {
    const source = await completedTask("Budget review");
    const empty = (await post("/tasks", { instruction: "Nothing yet" })).data.task;
    assert.equal((await post(`/tasks/${empty.id}/local`, { capability: "document.open_word" })).data.detail, "nothing_to_open");
    const asked = await post(`/tasks/${source.id}/local`, { capability: "document.open_word", client: "web" }, { key: "k-local" });
    const local = asked.data.task;
    assert.deepEqual([local.status, local.runtime, local.steps[0].capability], ["waiting_runtime", "desktop", "document.open_word"]);
    assert.equal((await post(`/tasks/${source.id}/local`, { capability: "document.open_word" }, { key: "k-local" })).data.task.id, local.id);

    const beat = await post("/runtimes", { runtime_id: "", capabilities: ["document.open_word"], version: "0.1.49" });
    const rt = beat.data.runtime.id;
    assert.deepEqual([beat.data.poll_seconds, beat.data.heartbeat_seconds], [5, 60]);
    assert.equal((await post("/runtimes", { runtime_id: rt, capabilities: ["document.open_word"] })).data.runtime.id, rt);
    const filesOnly = (await post("/runtimes", { runtime_id: "", capabilities: ["files.list"] })).data.runtime.id;
    const bobs = (await post("/runtimes", { runtime_id: rt, capabilities: ["document.open_word"] }, { token: BOB })).data.runtime.id;
    assert.notEqual(bobs, rt);

    const work = (await call(`/runtimes/${rt}/work`)).data.steps;
    const step = work.find((s) => s.task_id === local.id);
    assert.deepEqual(step, { task_id: local.id, step_id: local.steps[0].id, capability: "document.open_word" });
    assert.deepEqual((await call(`/runtimes/${filesOnly}/work`)).data.steps.filter((s) => s.task_id === local.id), []);
    assert.equal((await call(`/runtimes/${rt}/work`, { token: BOB })).status, 404);
    assert.equal((await call("/runtimes/rt-unknown/work")).status, 404);

    const stepPath = `/tasks/${local.id}/steps/${step.step_id}`;
    assert.equal((await post(`${stepPath}/claim`, { runtime_id: filesOnly })).status, 403);
    assert.equal((await post(`${stepPath}/claim`, { runtime_id: bobs }, { token: BOB })).status, 404);
    assert.equal((await post(`${stepPath}/result`, { runtime_id: rt, status: "completed", summary: "early" })).data.detail, "step_not_claimed");
    const claim = await post(`${stepPath}/claim`, { runtime_id: rt });
    assert.deepEqual(claim.data, { input: { source_task_id: source.id }, task: { id: local.id, instruction: "Budget review" }, step: { id: step.step_id, capability: "document.open_word" } });
    assert.equal((await post(`${stepPath}/claim`, { runtime_id: rt })).status, 409);
    assert.deepEqual((await call(`/runtimes/${rt}/work`)).data.steps.filter((s) => s.task_id === local.id), []);

    const exported = await call(`/tasks/${source.id}/export?format=docx`);
    assert.equal(exported.type, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    assert.match(unzip(exported.data)["word/document.xml"], /Finished: Budget review/);
    assert.equal((await call(`/tasks/${source.id}/export?format=pdf`)).status, 422);

    const summary = "Opened in Word on your computer: Budget review.docx";
    assert.equal((await post(`${stepPath}/result`, { runtime_id: rt, status: "completed", summary })).status, 200);
    assert.equal((await post(`${stepPath}/result`, { runtime_id: rt, status: "completed", summary })).status, 409);
    const finished = (await call(`/tasks/${local.id}`)).data;
    assert.deepEqual([finished.status, finished.result], ["completed", summary]);
    assert.deepEqual(standin.state.tasks.stepResults.at(-1), { task_id: local.id, step_id: step.step_id, runtime_id: rt, status: "completed", summary, error: undefined });
  });

  test("a failed step fails its task with the runtime's code", async () => {
    const source = await completedTask("List my files");
    const local = (await post(`/tasks/${source.id}/local`, { capability: "files.list", path: "docs" })).data.task;
    const rt = (await post("/runtimes", { runtime_id: "", capabilities: ["files.list"] })).data.runtime.id;
    const stepPath = `/tasks/${local.id}/steps/${local.steps[0].id}`;
    assert.deepEqual((await post(`${stepPath}/claim`, { runtime_id: rt })).data.input, { path: "docs" });
    await post(`${stepPath}/result`, { runtime_id: rt, status: "failed", error: "invalid_path" });
    const failed = (await call(`/tasks/${local.id}`)).data;
    assert.deepEqual([failed.status, failed.error], ["failed", "invalid_path"]);
  });

  test("a cancelled task stays cancelled: its step can be neither claimed nor reported", async () => {
    const source = await completedTask("Cancel me");
    const rt = (await post("/runtimes", { runtime_id: "", capabilities: ["document.open_word"] })).data.runtime.id;
    const ask = async () => (await post(`/tasks/${source.id}/local`, { capability: "document.open_word" })).data.task;
    const stepPath = (task) => `/tasks/${task.id}/steps/${task.steps[0].id}`;

    const unclaimed = await ask();
    assert.equal((await post(`/tasks/${unclaimed.id}/cancel`)).status, 200);
    const claim = await post(`${stepPath(unclaimed)}/claim`, { runtime_id: rt });
    assert.deepEqual([claim.status, claim.data.detail], [409, "task_finished"]);
    assert.equal((await call(`/tasks/${unclaimed.id}`)).data.status, "cancelled");

    const claimed = await ask();
    assert.equal((await post(`${stepPath(claimed)}/claim`, { runtime_id: rt })).status, 200);
    assert.equal((await post(`/tasks/${claimed.id}/cancel`)).status, 200);
    const report = await post(`${stepPath(claimed)}/result`, { runtime_id: rt, status: "completed", summary: "too late" });
    assert.deepEqual([report.status, report.data.detail], [409, "task_finished"]);
    const after = (await call(`/tasks/${claimed.id}`)).data;
    assert.deepEqual([after.status, after.result ?? ""], ["cancelled", ""]);
  });

  test("the not-found switch answers 404 to every path", async () => {
    standin.state.tasks.settings.notFound = true;
    for (const [path, method] of [["", "GET"], ["/tasks", "GET"], ["/runtimes", "POST"], ["/agents", "GET"]]) {
      assert.equal((await call(path, { method, body: method === "POST" ? {} : undefined })).status, 404, path);
    }
  });
});

describe("the Word document", () => {
  test("is a ZIP a reader can open, with escaped text", () => {
    const entries = unzip(makeDocx("A <b> & c", "line one\nline two"));
    assert.deepEqual(Object.keys(entries), ["[Content_Types].xml", "_rels/.rels", "word/document.xml"]);
    assert.match(entries["word/document.xml"], /A &lt;b&gt; &amp; c.*line one.*line two/);
    assert.equal(crc32(Buffer.from("123456789")), 0xcbf43926);
  });
});
