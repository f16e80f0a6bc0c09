// Task cards that a turn hands to the background agents: their decisions, the agents' client's failures,
// and a task turn overtaken by stop.
import { describe, expect, it, vi } from "vitest";
import { AgentHttpError, createBackgroundAgentClient } from "../../account/backgroundAgents";
import type { TaskTurnClient } from "./taskPolling";
import { deferred, type Deferred } from "../../test/deferred";
import { flush, harness, typeAndSend, lastMessage, type Harness } from "../../test/turnHarness";

describe("a task card's decision while it is followed", () => {
  const waiting = { id: "t1", status: "waiting_approval", result: "", actions: [{ id: "a1", kind: "send", state: "pending_approval" }] };
  const running = { id: "t1", status: "running", result: "", actions: [{ id: "a1", kind: "send", state: "approved" }] };
  const done = { id: "t1", status: "completed", result: "Sent", actions: [{ id: "a1", kind: "send", state: "executed" }] };

  async function withClient(client: TaskTurnClient, run: (h: Harness) => Promise<void>) {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      await run(harness({ createBackgroundAgentClient: () => client, loadMessages: async () => [{ role: "assistant", content: "", taskCard: waiting }] }));
    } finally {
      vi.useRealTimers();
    }
  }
  const card = (h: Harness) => h.driver.getState().messages.find((m) => m.taskCard?.id === "t1")?.taskCard;

  it("a poll sent before the decision cannot bring the card back, and one poller follows it afterwards", async () => {
    const polls: Deferred<unknown>[] = [];
    const client: TaskTurnClient = {
      submit: vi.fn(async () => ({ lane: "now", task: waiting, chat_saved: true })),
      task: vi.fn(() => {
        const d = deferred<unknown>();
        polls.push(d);
        return d.promise as never;
      }),
      decide: vi.fn(async () => running as never),
    };
    await withClient(client, async (h) => {
      h.driver.setTools((t) => ({ ...t, task: true }));
      await typeAndSend(h, "mail the report");
      await vi.advanceTimersByTimeAsync(4_000);
      expect(polls).toHaveLength(1);
      await h.driver.decideTask("t1", "approve");
      expect(card(h)?.status).toBe("running");
      // The poll sent before the decision answers the old, waiting state.
      polls[0].resolve(waiting);
      await flush();
      expect(card(h)?.status).toBe("running");
      await vi.advanceTimersByTimeAsync(4_000);
      expect(polls).toHaveLength(2);
      polls[1].resolve(done);
      await flush();
      expect(card(h)?.status).toBe("completed");
      await vi.advanceTimersByTimeAsync(20_000);
      expect(polls).toHaveLength(2);
    });
  });

  it("a failed decision keeps the card followed; a conflict's reloaded card is followed too", async () => {
    for (const [failure, reloaded] of [
      [new AgentHttpError(500, "boom", "boom"), null],
      [new AgentHttpError(409, "state_changed", "state_changed"), running],
    ] as const) {
      const answers: unknown[] = reloaded ? [reloaded, done] : [waiting, done];
      const client: TaskTurnClient = {
        submit: vi.fn(async () => ({ lane: "now", task: waiting, chat_saved: true })),
        task: vi.fn(async () => answers.shift() as never),
        decide: vi.fn(async () => Promise.reject(failure)),
      };
      await withClient(client, async (h) => {
        // A card loaded from history is followed by no one until the conflict reloads it; one
        // from this turn is followed from the start.
        if (reloaded) await h.driver.openConversation("c1");
        else {
          h.driver.setTools((t) => ({ ...t, task: true }));
          await typeAndSend(h, "mail the report");
        }
        await expect(h.driver.decideTask("t1", "approve")).rejects.toBe(failure);
        expect(card(h)?.status).toBe(reloaded ? "running" : "waiting_approval");
        await vi.advanceTimersByTimeAsync(reloaded ? 4_000 : 8_000);
        expect(card(h)?.status).toBe("completed");
        expect(client.task).toHaveBeenCalledTimes(2);
      });
    }
  });
});

describe("a task turn against the agents' client", () => {
  it.each([
    ["the default agent", "default", undefined],
    ["a chosen agent", "agent-7", "agent-7"],
  ])("sends agent_id only for %s", async (_name, model, agentId) => {
    const posts: { url: string; body: Record<string, unknown>; key: string | null }[] = [];
    const fetchFn = async (url: string, init: RequestInit) => {
      posts.push({ url, body: JSON.parse(String(init.body)), key: new Headers(init.headers).get("Idempotency-Key") });
      return new Response(JSON.stringify({ lane: "now", task: { id: "t9", status: "completed", result: "", actions: [] }, chat_saved: true }), { status: 200 });
    };
    const h = harness({
      backgroundModel: () => model,
      newIdempotencyKey: () => "corv-key-1",
      createBackgroundAgentClient: (token) =>
        createBackgroundAgentClient({ baseUrl: "https://agents.test/api/background-agent", surface: "desktop", getToken: async () => token, fetch: fetchFn }),
    });
    h.driver.setTools((t) => ({ ...t, task: true }));
    await typeAndSend(h, "summarise my week");
    expect(posts).toHaveLength(1);
    expect(posts[0].url).toBe("https://agents.test/api/background-agent/tasks");
    expect(posts[0].body).toEqual({
      instruction: "summarise my week",
      client: "desktop",
      conversation_id: "chat-1",
      ...(agentId ? { agent_id: agentId } : {}),
    });
    expect(posts[0].key).toBe("corv-key-1");
    expect(lastMessage(h)?.taskCard?.id).toBe("t9");
  });

  it("a code the service names but the dictionary lacks shows the plain failure", async () => {
    const fetchFn = async () => new Response(JSON.stringify({ detail: { code: "brand_new_code" } }), { status: 422 });
    const h = harness({
      createBackgroundAgentClient: (token) =>
        createBackgroundAgentClient({ baseUrl: "https://agents.test", surface: "desktop", getToken: async () => token, fetch: fetchFn }),
    });
    h.driver.setTools((t) => ({ ...t, task: true }));
    await typeAndSend(h, "summarise my week");
    expect(h.notices).toEqual(["Request failed"]);
  });
});

describe("a task turn overtaken by stop", () => {
  // A task submitted and then stopped before the service answered; `submitted` lets that answer come late.
  async function stoppedTaskTurn() {
    const submitted = deferred<{ lane: string; task: { id: string; status: string; result: string; actions: [] }; chat_saved: boolean }>();
    const client: TaskTurnClient = {
      submit: vi.fn(() => submitted.promise),
      task: vi.fn(async () => ({ id: "t1", status: "completed", result: "", actions: [] })),
      decide: vi.fn(),
    };
    const h = harness({ createBackgroundAgentClient: () => client });
    h.driver.setTools((t) => ({ ...t, task: true }));
    await typeAndSend(h, "summarise my week");
    h.driver.stopRun();
    return { h, submitted };
  }

  it("a late submit answer neither ends the next turn nor lands in another conversation", async () => {
    const { h, submitted } = await stoppedTaskTurn();
    h.driver.setTools((t) => ({ ...t, task: false }));
    await h.driver.openConversation("other");
    await typeAndSend(h, "plain chat");
    submitted.resolve({ lane: "now", task: { id: "t1", status: "completed", result: "", actions: [] }, chat_saved: true });
    await flush();
    expect(h.driver.getState()).toMatchObject({ busy: true, runChatId: "other" });
    expect(h.driver.getState().messages).toEqual([
      { role: "user", content: "plain chat" },
      { role: "assistant", content: "" },
    ]);
    h.sent[0].handlers.onToken?.("Answer.");
    expect(lastMessage(h)?.content).toBe("Answer.");
  });

  it("a late submit answer still shows its card in its own conversation", async () => {
    const { h, submitted } = await stoppedTaskTurn();
    submitted.resolve({ lane: "now", task: { id: "t1", status: "completed", result: "", actions: [] }, chat_saved: true });
    await flush();
    expect(lastMessage(h)?.taskCard).toEqual({ id: "t1", status: "completed", result: "", actions: [] });
    expect(h.driver.getState()).toMatchObject({ busy: false, runChatId: null });
  });

  it.each([
    ["a code of the agents' table", { code: "too_many_open_tasks" }, "Too many tasks in progress"],
    ["a code the table does not know", { code: "Some detail the service sent" }, "Request failed"],
    ["no code", {}, "Request failed"],
  ])("a failed submit with %s", async (_name, extra, notice) => {
    const client: TaskTurnClient = {
      submit: async () => Promise.reject(Object.assign(new Error("x"), extra)),
      task: vi.fn(),
      decide: vi.fn(),
    };
    const h = harness({ createBackgroundAgentClient: () => client });
    h.driver.setTools((t) => ({ ...t, task: true }));
    await typeAndSend(h, "summarise my week");
    expect(h.notices).toEqual([notice]);
  });
});
