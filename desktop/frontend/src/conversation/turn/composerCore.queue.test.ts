// The composer's queue on the driver: what waits while a turn runs, what a stop or a sign-out gives back,
// and which send a queued text starts.
import { describe, expect, it, vi } from "vitest";
import { type AccessTokenResult } from "../../account/session";
import { es } from "../../i18n/tables";
import type { TaskTurnClient } from "./taskPolling";
import { deferred } from "../../test/deferred";
import { flush, harness, typeAndSend, lastMessage } from "../../test/turnHarness";

describe("the queue and stop", () => {
  it("queues a submit while busy; stop puts the queued texts back before the typed text", async () => {
    const h = harness();
    await typeAndSend(h, "first");
    expect(h.driver.getState().busy).toBe(true);
    await typeAndSend(h, "second");
    await typeAndSend(h, "   ");
    await typeAndSend(h, "third");
    expect(h.driver.getState().queue.map((q) => q.text)).toEqual(["second", "third"]);
    expect(h.sent).toHaveLength(1);
    h.driver.setComposer("typed since");
    h.driver.stopRun();
    await flush();
    const s = h.driver.getState();
    expect(s.composer).toBe("second\nthird\ntyped since");
    expect(s.queue).toEqual([]);
    expect(s.busy).toBe(false);
    expect(lastMessage(h)).toMatchObject({ role: "assistant", content: "Stopped.", turn: { stopped: true } });
    expect(h.sent[0].params.signal?.aborted).toBe(true);
  });

  it("sends the next queued text when the turn ends, and none of another conversation's", async () => {
    const h = harness();
    await typeAndSend(h, "first");
    await typeAndSend(h, "second");
    h.sent[0].done.resolve("ok");
    await flush();
    expect(h.sent.map((s) => s.params.message)).toEqual(["first", "second"]);
    expect(h.driver.getState().queue).toEqual([]);
  });

  it("says Detenido. in Spanish and keeps an answer that already has text", async () => {
    const h = harness({}, es);
    await typeAndSend(h, "hola");
    h.driver.stopRun();
    expect(lastMessage(h)?.content).toBe("Detenido.");
    const h2 = harness();
    await typeAndSend(h2, "hi");
    h2.sent[0].handlers.onToken?.("Partial");
    h2.driver.stopRun();
    expect(lastMessage(h2)?.content).toBe("Partial");
  });

  it("Escape stops only a turn of the shown conversation with nothing else open", async () => {
    const h = harness();
    await typeAndSend(h, "x");
    expect(h.driver.handleEscape(true)).toBe(false);
    h.driver.setDialogsOpen(true);
    expect(h.driver.handleEscape(false)).toBe(false);
    h.driver.setDialogsOpen(false);
    expect(h.driver.handleEscape(false)).toBe(true);
    expect(h.driver.getState().busy).toBe(false);
  });
});

describe("which send started its turn", () => {
  it("a queued message goes out without the one-shot social mode of the turn before it", async () => {
    const h = harness();
    h.driver.setTools((t) => ({ ...t, social: true }));
    await typeAndSend(h, "first");
    await typeAndSend(h, "second");
    h.sent[0].done.resolve("");
    await flush();
    expect(h.sent.map((s) => [s.params.message, s.params.useSocial])).toEqual([
      ["first", true],
      ["second", false],
    ]);
    expect(h.driver.getState()).toMatchObject({ composer: "", queue: [], tools: { social: false } });
  });

  it("a chat message queued behind a task goes out as chat, not as a second task", async () => {
    const submitted = deferred<{ lane: string; task: { id: string; status: string; result: string; actions: [] }; chat_saved: boolean }>();
    const client: TaskTurnClient = {
      submit: vi.fn(() => submitted.promise),
      task: vi.fn(async () => ({ id: "t1", status: "completed", result: "", actions: [] })),
      decide: vi.fn(),
    };
    const h = harness({ createBackgroundAgentClient: () => client });
    h.driver.setTools((t) => ({ ...t, task: true }));
    await typeAndSend(h, "summarise my week");
    await typeAndSend(h, "and hello");
    submitted.resolve({ lane: "now", task: { id: "t1", status: "completed", result: "", actions: [] }, chat_saved: true });
    await flush();
    expect(client.submit).toHaveBeenCalledTimes(1);
    expect(h.sent.map((s) => s.params.message)).toEqual(["and hello"]);
    expect(h.driver.getState()).toMatchObject({ composer: "", queue: [], tools: { task: false } });
  });

  it("a second submit while the first waits for its token is queued, not lost", async () => {
    const gate = deferred<AccessTokenResult>();
    let calls = 0;
    const h = harness({ getAccessToken: () => (++calls === 1 ? gate.promise : Promise.resolve({ token: "tok", status: "ok" })) });
    await typeAndSend(h, "one");
    await typeAndSend(h, "two");
    expect(h.driver.getState().queue.map((q) => q.text)).toEqual(["two"]);
    gate.resolve({ token: "tok", status: "ok" });
    await flush();
    expect(h.sent.map((s) => s.params.message)).toEqual(["one"]);
    h.sent[0].done.resolve("");
    await flush();
    expect(h.sent.map((s) => s.params.message)).toEqual(["one", "two"]);
    expect(h.driver.getState().composer).toBe("");
  });

  it("a retried text that cannot be sent goes back into the composer", async () => {
    const h = harness();
    await typeAndSend(h, "hello");
    h.sent[0].done.reject(new Error("Empty response body"));
    await flush();
    h.tokens.push({ token: null, status: "offline" }, { token: null, status: "offline" });
    await h.driver.retryLastTurn("hello");
    expect(h.driver.getState()).toMatchObject({ messages: [], composer: "hello" });
    h.driver.dispose();
  });

  it("signing out puts back every queued text: the shown conversation's, then the others', before the typed text", async () => {
    const h = harness();
    await typeAndSend(h, "first");
    await typeAndSend(h, "second");
    await h.driver.openConversation("other");
    await typeAndSend(h, "third");
    h.driver.setComposer("typed");
    h.driver.signOut();
    expect(h.driver.getState()).toMatchObject({ composer: "third\nsecond\ntyped", queue: [], token: null });
  });

  it("signing out from the re-authentication sheet after the turn ended keeps the held-back queue", async () => {
    const h = harness();
    await typeAndSend(h, "first");
    await typeAndSend(h, "second");
    h.tokens.push({ token: null, status: "rejected" });
    await h.driver.getTokenOrReauth(true);
    h.sent[0].done.resolve("");
    await flush();
    // The sheet holds the queue back, so nothing went out.
    expect(h.driver.getState()).toMatchObject({ busy: false, banner: "reauth", queue: [{ text: "second" }] });
    h.driver.signOut();
    expect(h.driver.getState()).toMatchObject({ composer: "second", queue: [] });
    expect(h.sent).toHaveLength(1);
  });

  it("signing out keeps the composer, with the queued texts put back into it", async () => {
    const h = harness();
    await typeAndSend(h, "first");
    await typeAndSend(h, "second");
    h.driver.setComposer("typed");
    h.driver.signOut();
    expect(h.driver.getState()).toMatchObject({ composer: "second\ntyped", queue: [], messages: [], token: null });
  });
});
