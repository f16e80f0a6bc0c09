// Background tasks as the stand-in runs them: a submitted task is queued, then running, then done,
// one step further each time the client asks for it, so polling has something to show.
import crypto from "node:crypto";

export const MIN_INSTRUCTION_CHARS = 3;
const MAX_INSTRUCTION_CHARS = 8000;
const PROGRESSION = ["queued", "running", "completed"];

export class TaskBook {
  constructor() {
    /** user|id -> task */
    this.tasks = new Map();
    /** user|idempotency key -> task id */
    this.keys = new Map();
  }

  /** {task} or {code} for an instruction the service refuses. */
  submit(user, body, idempotencyKey) {
    const instruction = typeof body.instruction === "string" ? body.instruction.trim() : "";
    if (instruction.length < MIN_INSTRUCTION_CHARS) return { code: "instruction_too_short", status: 422 };
    if (instruction.length > MAX_INSTRUCTION_CHARS) return { code: "instruction_too_long", status: 422 };
    const keyed = typeof idempotencyKey === "string" && idempotencyKey ? `${user}|${idempotencyKey}` : null;
    if (keyed && this.keys.has(keyed)) return { task: this.tasks.get(`${user}|${this.keys.get(keyed)}`), repeated: true };
    const now = Date.now();
    const task = {
      id: `task-${crypto.randomBytes(6).toString("hex")}`,
      status: "queued",
      instruction,
      result: "",
      actions: [],
      origin_client: typeof body.client === "string" ? body.client : "web",
      created_at: now,
      updated_at: now,
      events: [{ at: now, event: "queued" }],
    };
    this.tasks.set(`${user}|${task.id}`, task);
    if (keyed) this.keys.set(keyed, task.id);
    return { task };
  }

  /** The task, moved one step along; null when unknown. */
  advance(user, id) {
    const task = this.tasks.get(`${user}|${id}`);
    if (!task) return null;
    const i = PROGRESSION.indexOf(task.status);
    if (i >= 0 && i < PROGRESSION.length - 1) {
      task.status = PROGRESSION[i + 1];
      task.updated_at = Date.now();
      task.events.push({ at: task.updated_at, event: task.status });
      if (task.status === "completed") task.result = `Finished: ${task.instruction}`;
    }
    return task;
  }

  get(user, id) {
    return this.tasks.get(`${user}|${id}`) ?? null;
  }
}
