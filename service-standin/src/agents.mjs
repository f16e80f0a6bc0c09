// Background agents as the stand-in runs them. A submitted task is queued, then running, then done,
// one step further each time the client asks for it, so polling has something to show; an instruction
// that asks to send something stops for the user's approval first. Tasks for a desktop runtime wait
// for a runtime of the same user to claim their step and report it. Agents, the profile, schedules
// and notes are small per-user lists.
import crypto from "node:crypto";
import { makeDocx } from "./docx.mjs";

export const MIN_INSTRUCTION_CHARS = 3;
const MAX_INSTRUCTION_CHARS = 8000;
const MAX_AGENTS = 5;
const PROGRESSION = ["queued", "running", "completed"];
const FINISHED = new Set(["completed", "failed", "cancelled"]);
const LOCAL_CAPABILITIES = ["document.open_word", "files.list", "files.read"];
const EVERY_MINUTES = { daily: 1440, weekly: 10080 };
const NEEDS_APPROVAL = /\bsend\b/i;
const NEEDS_DRAFT = /\bdraft\b/i;
const DEFAULT_RULES = { can_read: true, can_draft: true, can_send: false, require_approval: ["send"], never: [], notes: [] };
const DOCX_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

const newId = (prefix) => `${prefix}-${crypto.randomBytes(6).toString("hex")}`;
const refuse = (status, code) => ({ status, body: { detail: code } });
const ok = (body) => ({ status: 200, body });

export class TaskBook {
  constructor(settings = {}) {
    /** user|id -> task */
    this.tasks = new Map();
    /** user|idempotency key -> task id */
    this.keys = new Map();
    /** runtime id -> {id, user, capabilities, version, heartbeats} */
    this.runtimes = new Map();
    /** user -> agent list; user -> profile; user -> schedule list; user -> note list */
    this.agents = new Map();
    this.profiles = new Map();
    this.schedules = new Map();
    this.notes = new Map();
    /** Every step result a runtime reported: {task_id, step_id, runtime_id, status, summary, error}. */
    this.stepResults = [];
    /** `desktop`: this computer may be a runtime; `notFound`: every path answers 404; `pollSeconds` for runtimes. */
    this.settings = { desktop: false, notFound: false, pollSeconds: 5, heartbeatSeconds: 60, ...settings };
  }

  /** {task} or {code} for an instruction the service refuses. */
  submit(user, body, idempotencyKey) {
    const instruction = typeof body.instruction === "string" ? body.instruction.trim() : "";
    if (instruction.length < MIN_INSTRUCTION_CHARS) return { code: "instruction_too_short", status: 422 };
    if (instruction.length > MAX_INSTRUCTION_CHARS) return { code: "instruction_too_long", status: 422 };
    const keyed = this.keyed(user, idempotencyKey);
    if (keyed && this.keys.has(keyed)) return { task: this.tasks.get(`${user}|${this.keys.get(keyed)}`), repeated: true };
    const runAt = typeof body.run_at === "number" && body.run_at > Date.now() ? body.run_at : null;
    const task = this.add(user, {
      status: runAt ? "scheduled" : "queued",
      instruction,
      origin_client: typeof body.client === "string" ? body.client : "web",
      ...(runAt ? { run_at: runAt } : {}),
      ...(typeof body.agent_id === "string" && body.agent_id ? { agent_id: body.agent_id } : {}),
    });
    if (keyed) this.keys.set(keyed, task.id);
    return { task };
  }

  keyed(user, key) {
    return typeof key === "string" && key ? `${user}|${key}` : null;
  }

  add(user, fields) {
    const now = Date.now();
    const task = { id: newId("task"), result: "", actions: [], created_at: now, updated_at: now, ...fields };
    task.events = [{ at: now, event: task.status }];
    this.tasks.set(`${user}|${task.id}`, task);
    return task;
  }

  touch(task, event) {
    task.updated_at = Math.max(Date.now(), task.updated_at + 1);
    task.events.push({ at: task.updated_at, event: event ?? task.status });
  }

  /** The task, moved one step along; null when unknown. Desktop tasks move only with their runtime. */
  advance(user, id) {
    const task = this.tasks.get(`${user}|${id}`);
    if (!task || task.runtime === "desktop") return task ?? null;
    const i = PROGRESSION.indexOf(task.status);
    if (task.status === "running" && NEEDS_APPROVAL.test(task.instruction) && task.actions.length === 0) {
      task.status = "waiting_approval";
      task.actions = [{ id: "act-1", kind: "send", state: "pending_approval", summary: `Send: ${task.instruction}`, target: { to: "team@example.test", subject: task.instruction } }];
      // An instruction that also asks for a draft waits for two answers, so each can be given alone.
      if (NEEDS_DRAFT.test(task.instruction)) task.actions.push({ id: "act-2", kind: "draft", state: "pending_approval", summary: `Draft: ${task.instruction}`, detail: "Saved to your drafts" });
      this.touch(task);
    } else if (i >= 0 && i < PROGRESSION.length - 1) {
      task.status = PROGRESSION[i + 1];
      if (task.status === "completed") task.result = `Finished: ${task.instruction}`;
      this.touch(task);
    }
    return task;
  }

  get(user, id) {
    return this.tasks.get(`${user}|${id}`) ?? null;
  }

  list(user, since) {
    const prefix = `${user}|`;
    return [...this.tasks.entries()].filter(([k, t]) => k.startsWith(prefix) && (!(since > 0) || t.updated_at >= since)).map(([, t]) => t);
  }

  decide(user, id, body) {
    const task = this.get(user, id);
    if (!task) return refuse(404, "task_not_found");
    if (task.status !== "waiting_approval") return refuse(409, "not_waiting_approval");
    const pending = task.actions.filter((a) => a.state === "pending_approval");
    const choices = new Map();
    if (body.decision === "approve" || body.decision === "reject") for (const a of pending) choices.set(a.id, body.decision);
    else if (body.actions && typeof body.actions === "object" && !Array.isArray(body.actions)) {
      for (const [actionId, choice] of Object.entries(body.actions)) {
        if (!pending.some((a) => a.id === actionId) || (choice !== "approve" && choice !== "reject")) return refuse(422, "invalid_decision");
        choices.set(actionId, choice);
      }
    }
    if (choices.size === 0) return refuse(422, "invalid_decision");
    for (const a of pending) if (choices.has(a.id)) a.state = choices.get(a.id) === "approve" ? "executed" : "rejected";
    this.touch(task, "approval");
    if (!task.actions.some((a) => a.state === "pending_approval")) {
      task.status = "completed";
      task.result = task.actions.some((a) => a.state === "executed") ? `Sent: ${task.instruction}` : "Nothing was sent.";
      this.touch(task);
    }
    return ok(task);
  }

  cancel(user, id) {
    const task = this.get(user, id);
    if (!task) return refuse(404, "task_not_found");
    if (FINISHED.has(task.status)) return refuse(409, "not_cancellable");
    task.status = "cancelled";
    this.touch(task);
    return ok(task);
  }

  followUp(user, id, body, key) {
    const parent = this.get(user, id);
    if (!parent) return refuse(404, "task_not_found");
    if (!FINISHED.has(parent.status)) return refuse(409, "task_in_progress");
    const made = this.submit(user, body, key);
    if (made.code) return refuse(made.status, made.code);
    made.task.parent_task_id = parent.id;
    return ok({ task: made.task });
  }

  /** A desktop task for a step this computer runs, continuing `id`. */
  local(user, id, body, key) {
    const source = this.get(user, id);
    if (!source) return refuse(404, "task_not_found");
    if (!this.settings.desktop) return refuse(409, "runtime_not_allowed");
    const capability = body.capability;
    if (!LOCAL_CAPABILITIES.includes(capability)) return refuse(422, "unsupported");
    if (capability === "document.open_word" && !source.result) return refuse(409, "nothing_to_open");
    const keyed = this.keyed(user, key);
    if (keyed && this.keys.has(keyed)) return ok({ task: this.get(user, this.keys.get(keyed)) });
    const input = capability === "document.open_word" ? { source_task_id: source.id } : { path: typeof body.path === "string" ? body.path : "" };
    const task = this.add(user, {
      status: "waiting_runtime",
      instruction: source.instruction,
      origin_client: typeof body.client === "string" ? body.client : "web",
      parent_task_id: source.id,
      runtime: "desktop",
      steps: [{ id: newId("step"), capability, state: "waiting", input }],
    });
    if (keyed) this.keys.set(keyed, task.id);
    return ok({ task });
  }

  exportTask(user, id, format) {
    const task = this.get(user, id);
    if (!task) return refuse(404, "task_not_found");
    if (format !== "docx") return refuse(422, "unsupported_format");
    if (!task.result) return refuse(409, "nothing_to_open");
    return { status: 200, bytes: makeDocx(task.instruction, task.result), type: DOCX_TYPE };
  }

  heartbeat(user, body) {
    if (!this.settings.desktop) return refuse(403, "runtime_not_allowed");
    const capabilities = Array.isArray(body.capabilities) ? body.capabilities.filter((c) => typeof c === "string") : [];
    let runtime = this.runtimes.get(body.runtime_id);
    if (!runtime || runtime.user !== user) {
      runtime = { id: newId("rt"), user, heartbeats: 0 };
      this.runtimes.set(runtime.id, runtime);
    }
    runtime.capabilities = capabilities;
    runtime.version = typeof body.version === "string" ? body.version : "";
    runtime.heartbeats += 1;
    return ok({ runtime: { id: runtime.id, capabilities }, poll_seconds: this.settings.pollSeconds, heartbeat_seconds: this.settings.heartbeatSeconds });
  }

  runtimeOf(user, id) {
    const runtime = this.runtimes.get(id);
    return runtime && runtime.user === user ? runtime : null;
  }

  work(user, runtimeId) {
    const runtime = this.runtimeOf(user, runtimeId);
    if (!runtime) return refuse(404, "runtime_not_found");
    const steps = [];
    for (const task of this.list(user)) {
      if (task.runtime !== "desktop" || task.status !== "waiting_runtime") continue;
      for (const step of task.steps) {
        if (step.state === "waiting" && runtime.capabilities.includes(step.capability)) steps.push({ task_id: task.id, step_id: step.id, capability: step.capability });
      }
    }
    return ok({ steps });
  }

  stepOf(user, taskId, stepId) {
    const task = this.get(user, taskId);
    const step = task?.steps?.find((s) => s.id === stepId);
    return step ? { task, step } : null;
  }

  claim(user, taskId, stepId, body) {
    const found = this.stepOf(user, taskId, stepId);
    if (!found) return refuse(404, "step_not_found");
    const runtime = this.runtimeOf(user, body.runtime_id);
    if (!runtime || !runtime.capabilities.includes(found.step.capability)) return refuse(403, "runtime_not_allowed");
    // A task the user cancelled (or that ended otherwise) is not reopened by a runtime that was late.
    if (FINISHED.has(found.task.status)) return refuse(409, "task_finished");
    if (found.step.state !== "waiting") return refuse(409, "step_claimed");
    found.step.state = "claimed";
    found.step.runtime_id = runtime.id;
    found.task.status = "running";
    this.touch(found.task);
    return ok({ input: found.step.input, task: { id: found.task.id, instruction: found.task.instruction }, step: { id: found.step.id, capability: found.step.capability } });
  }

  report(user, taskId, stepId, body) {
    const found = this.stepOf(user, taskId, stepId);
    if (!found) return refuse(404, "step_not_found");
    if (FINISHED.has(found.task.status)) return refuse(409, "task_finished");
    if (found.step.state !== "claimed" || found.step.runtime_id !== body.runtime_id) return refuse(409, "step_not_claimed");
    const completed = body.status === "completed";
    if (!completed && body.status !== "failed") return refuse(422, "invalid_result");
    found.step.state = "done";
    const { task } = found;
    task.status = completed ? "completed" : "failed";
    if (completed) task.result = typeof body.summary === "string" ? body.summary : "";
    else task.error = typeof body.error === "string" ? body.error : "local_error";
    this.touch(task);
    this.stepResults.push({ task_id: taskId, step_id: stepId, runtime_id: body.runtime_id, status: task.status, summary: body.summary, error: body.error });
    return { status: 200, body: {} };
  }

  agentList(user) {
    if (!this.agents.has(user)) this.agents.set(user, [{ id: "default", name: "Norwenthal", is_default: true, avatar_url: null, goal: "", preferences: [], rules: { ...DEFAULT_RULES }, instructions: "", hidden: false }]);
    return this.agents.get(user);
  }

  saveAgent(user, id, body, creating) {
    const list = this.agentList(user);
    const held = id === null ? null : list.find((a) => a.id === id);
    if (id !== null && !held) return refuse(404, "agent_not_found");
    const name = typeof body.name === "string" ? body.name.trim() : held?.name ?? "";
    if (!name) return refuse(422, "name_required");
    if (creating && list.length >= MAX_AGENTS) return refuse(409, "agent_limit");
    const agent = { ...(held ?? { id: newId("agent"), hidden: false }), ...body, name, id: held?.id ?? newId("agent"), is_default: held?.is_default === true };
    if (held) list[list.indexOf(held)] = agent;
    else list.push(agent);
    return ok(agent);
  }

  deleteAgent(user, id) {
    const list = this.agentList(user);
    const i = list.findIndex((a) => a.id === id);
    if (i < 0) return refuse(404, "agent_not_found");
    if (id === "default") return refuse(409, "default_agent");
    if (this.list(user).some((t) => t.agent_id === id && !FINISHED.has(t.status))) return refuse(409, "agent_in_use");
    list.splice(i, 1);
    return { status: 204 };
  }

  /** The answer to one request below the background-agent base. */
  async answer({ method, rest, query, user, readJson, key, saveToChat }) {
    if (this.settings.notFound) return refuse(404, "Not Found");
    const body = method === "POST" || method === "PUT" ? await readJson() : {};
    const route = `${method} ${rest}`;
    let m;
    if (route === "GET ") {
      return ok({
        name: "Norwenthal",
        display_name: "Norwenthal",
        desktop: this.settings.desktop,
        local_capabilities: this.settings.desktop ? LOCAL_CAPABILITIES : [],
        limits: { max_agents: MAX_AGENTS, instruction_max_chars: MAX_INSTRUCTION_CHARS },
      });
    }
    if (route === "GET /profile") return ok(this.profiles.get(user) ?? {});
    if (route === "PUT /profile") return ok(this.profiles.set(user, body).get(user));
    if (route === "GET /agents") return ok({ agents: this.agentList(user).filter((a) => query.get("include_hidden") === "true" || !a.hidden) });
    if (route === "POST /agents") return this.saveAgent(user, null, body, true);
    if ((m = /^(PUT|POST|DELETE) \/agents\/([^/]+)(\/duplicate|\/hide)?$/.exec(route))) {
      const id = decodeURIComponent(m[2]);
      if (m[1] === "PUT" && !m[3]) return this.saveAgent(user, id, body, false);
      if (m[1] === "DELETE" && !m[3]) return this.deleteAgent(user, id);
      const held = this.agentList(user).find((a) => a.id === id);
      if (m[1] === "POST" && held && m[3] === "/duplicate") return this.saveAgent(user, null, { ...held, id: undefined, name: `${held.name} (copy)` }, true);
      if (m[1] === "POST" && held && m[3] === "/hide") return ok(Object.assign(held, { hidden: body.hidden === true }));
      return refuse(404, "agent_not_found");
    }
    if (route === "GET /tasks") {
      const since = Number.parseInt(query.get("since") ?? "", 10);
      return ok({ tasks: this.list(user, since), server_time: Date.now() });
    }
    if (route === "POST /tasks") {
      const made = this.submit(user, body, key);
      if (made.code) return refuse(made.status, made.code);
      const conversation = typeof body.conversation_id === "string" && body.conversation_id ? body.conversation_id : null;
      const chatSaved = conversation !== null && !made.repeated && saveToChat(conversation, made.task.instruction);
      const every = EVERY_MINUTES[body.every];
      if (every) {
        const list = this.schedules.get(user) ?? [];
        list.push({ id: newId("schedule"), instruction: made.task.instruction, every_minutes: every });
        this.schedules.set(user, list);
        return ok({ lane: "schedule", task: made.task, chat_saved: chatSaved, schedule: { every_minutes: every } });
      }
      return ok({ lane: made.task.status === "scheduled" ? "scheduled_task" : "now", task: made.task, chat_saved: chatSaved });
    }
    if ((m = /^(GET|DELETE) \/(schedules|notes)(?:\/([^/]+))?$/.exec(route))) {
      const book = m[2] === "schedules" ? this.schedules : this.notes;
      const list = book.get(user) ?? [];
      if (m[1] === "GET" && !m[3]) return ok({ [m[2]]: list });
      const i = m[3] ? list.findIndex((item) => item.id === decodeURIComponent(m[3])) : -1;
      if (m[1] === "DELETE" && i >= 0) return list.splice(i, 1) && { status: 204 };
      return refuse(404, "not_found");
    }
    if (route === "POST /runtimes") return this.heartbeat(user, body);
    if ((m = /^GET \/runtimes\/([^/]+)\/work$/.exec(route))) return this.work(user, decodeURIComponent(m[1]));
    if ((m = /^POST \/tasks\/([^/]+)\/steps\/([^/]+)\/(claim|result)$/.exec(route))) {
      const [taskId, stepId] = [decodeURIComponent(m[1]), decodeURIComponent(m[2])];
      return m[3] === "claim" ? this.claim(user, taskId, stepId, body) : this.report(user, taskId, stepId, body);
    }
    if ((m = /^(GET|POST) \/tasks\/([^/]+)(\/approval|\/cancel|\/follow-up|\/local|\/export)?$/.exec(route))) {
      const id = decodeURIComponent(m[2]);
      const action = `${m[1]} ${m[3] ?? ""}`;
      if (action === "GET ") {
        const task = this.advance(user, id);
        return task ? ok(task) : refuse(404, "task_not_found");
      }
      if (action === "POST /approval") return this.decide(user, id, body);
      if (action === "POST /cancel") return this.cancel(user, id);
      if (action === "POST /follow-up") {
        const made = this.followUp(user, id, body, key);
        if (made.status !== 200) return made;
        const conversation = typeof body.conversation_id === "string" && body.conversation_id ? body.conversation_id : null;
        return ok({ task: made.body.task, ...(conversation ? { chat_saved: saveToChat(conversation, made.body.task.instruction) } : {}) });
      }
      if (action === "POST /local") return this.local(user, id, body, key);
      if (action === "GET /export") return this.exportTask(user, id, query.get("format") ?? "docx");
    }
    return refuse(404, "Not Found");
  }
}
