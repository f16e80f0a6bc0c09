// A chat turn's streams on the driver: cut streams and Continue, late callbacks of an old generation,
// failures, the handlers' notices, the real result client, the answer's edges and the spoken answer.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { en, es } from "../../i18n/tables";
import { postToolResult, sendChatMessage } from "../chatApi";
import { configureChatProtocol, resetChatProtocol } from "../../service/chatDeps";
import { ChatHttpError, NoAnswerError, StreamCutError, type ClientAction } from "../../service/chatTypes";
import { TurnDriver } from "../turnDriver";
import { flush, harness, typeAndSend, lastMessage } from "../../test/turnHarness";

describe("cut streams and Continue", () => {
  beforeEach(() => {
    configureChatProtocol({ getClientContext: async () => ({ os: "linux", home_dir: "/h", desktop_dir: "", downloads_dir: "", username: "a" }) });
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "http://127.0.0.1:9");
  });
  afterEach(() => {
    resetChatProtocol();
    vi.unstubAllEnvs();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it("a first stream that times out with no actions ends with the cut paragraph and a Continue button", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    // The body sends one token and then nothing: the 180 s idle limit cuts it.
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        c.enqueue(new TextEncoder().encode('data: {"type":"token","content":"Working on it."}\n\n'));
      },
    });
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(body, { status: 200 })),
    );
    const h = harness({ sendChatMessage });
    await typeAndSend(h, "do the thing");
    await vi.advanceTimersByTimeAsync(180_000);
    await flush();
    const last = lastMessage(h);
    expect(last?.content).toBe(`Working on it.\n\n${en.agentStreamCut}`);
    expect(last?.followups).toEqual({ continue: true, close: false, suggestions: [] });
    expect(h.driver.getState().busy).toBe(false);
  });

  it("Continue without a stored result sends “Continue” as a resumed agent turn", async () => {
    const h = harness();
    await typeAndSend(h, "task");
    h.sent[0].done.reject(new StreamCutError());
    await flush();
    expect(lastMessage(h)?.followups?.continue).toBe(true);
    void h.driver.sendFollowup("Continue");
    await flush();
    expect(h.sent).toHaveLength(2);
    expect(h.sent[1].params).toMatchObject({ message: "Continue", agentMode: true });
  });

  it("a tool result whose post fails with a 503 is kept and Continue posts it again", async () => {
    let fail = true;
    const h = harness({
      postToolResult: async (p) => {
        h.posts.push(p);
        if (fail) throw new ChatHttpError(503, "Service temporarily unavailable");
        p.handlers?.onToken?.(" Resumed.");
        return "";
      },
    });
    await typeAndSend(h, "read my notes");
    const action: ClientAction = { type: "client_action_required", action_id: "act-1", tool: "read_local_file", args: {} };
    const actions = h.sent[0].handlers.onClientActions?.([action]);
    await actions;
    h.sent[0].done.resolve("");
    await flush();
    expect(h.posts[0]).toMatchObject({ actionId: "act-1", error: "read_local_file is not available in this build" });
    expect(lastMessage(h)?.content).toBe(`Service temporarily unavailable ${en.agentStreamCut}`);
    expect(h.driver.storedResultsFor("chat-1")).toEqual([{ actionId: "act-1", error: "read_local_file is not available in this build" }]);

    fail = false;
    await h.driver.sendFollowup("Continue");
    await flush();
    expect(h.sent).toHaveLength(1);
    expect(h.posts.map((p) => p.actionId)).toEqual(["act-1", "act-1"]);
    expect(h.driver.storedResultsFor("chat-1")).toEqual([]);
    expect(lastMessage(h)?.followups?.continue).toBe(false);
    expect(lastMessage(h)?.content).toMatch(/Resumed\.$/);
    expect(h.driver.getState().busy).toBe(false);
  });

  it.each([
    ["a post that got no answer is kept", new NoAnswerError(new TypeError("Load failed")), true],
    ["an exception of the page's own code is not", new TypeError("x is undefined"), false],
  ])("%s for Continue", async (_name, failure, kept) => {
    const h = harness({
      postToolResult: async () => {
        throw failure;
      },
    });
    await typeAndSend(h, "read my notes");
    await h.sent[0].handlers.onClientActions?.([{ type: "client_action_required", action_id: "act-1", tool: "read_local_file", args: {} }]);
    h.sent[0].done.resolve("");
    await flush();
    expect(h.driver.storedResultsFor("chat-1").length > 0).toBe(kept);
  });

  it.each([
    ["an empty body", ""],
    ["an empty object", "{}"],
    ["only a code", '{"code":"internal"}'],
  ])("a 500 with %s shows the fallback text", async (_name, body) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(body, { status: 500 })),
    );
    const h = harness({ sendChatMessage });
    await typeAndSend(h, "hello");
    await flush();
    expect(lastMessage(h)).toMatchObject({ role: "assistant", content: "Local execution failed", retryText: "hello" });
  });

  it("a 401 then a successful refresh gives exactly two POSTs and one answer", async () => {
    const calls: { url: string; auth: string | null }[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string, init: RequestInit) => {
        calls.push({ url, auth: new Headers(init.headers).get("authorization") });
        if (calls.length === 1) return new Response(JSON.stringify({ detail: "Invalid or expired token" }), { status: 401 });
        return new Response('data: {"type":"token","content":"Hello there."}\n\ndata: [DONE]\n\n', { status: 200 });
      }),
    );
    const h = harness({ sendChatMessage });
    h.tokens.push({ token: "old", status: "ok" }, { token: "new", status: "ok" });
    await typeAndSend(h, "hi");
    await flush();
    expect(calls.map((c) => [new URL(c.url).pathname, c.auth])).toEqual([
      ["/api/chat", "Bearer old"],
      ["/api/chat", "Bearer new"],
    ]);
    expect(h.driver.getState().messages).toEqual([{ role: "user", content: "hi" }, expect.objectContaining({ role: "assistant", content: "Hello there." })]);
  });
});

describe("generations", () => {
  it("late callbacks of a stopped turn change nothing in the next one", async () => {
    const h = harness();
    await typeAndSend(h, "one");
    const old = h.sent[0];
    const oldLater = h.driver.streamHandlersFor(h.driver.currentGeneration, "chat-1", new AbortController().signal);
    h.driver.stopRun();
    await typeAndSend(h, "two");
    const snapshot = h.driver.getState();
    old.done.resolve("late");
    oldLater.onToken?.("ghost");
    oldLater.onStatus?.("ghost status");
    oldLater.onError?.("ghost error");
    await flush();
    const s = h.driver.getState();
    expect(s.busy).toBe(true);
    expect(s.statusText).toBe(snapshot.statusText);
    expect(lastMessage(h)?.content).toBe("");
    h.sent[1].handlers.onToken?.("Real.");
    expect(lastMessage(h)?.content).toBe("Real.");
  });

  it("an error event of a later stream is added in brackets after the answer", async () => {
    const h = harness();
    await typeAndSend(h, "x");
    h.sent[0].handlers.onToken?.("So far");
    h.driver.streamHandlersFor(h.driver.currentGeneration, "chat-1", new AbortController().signal).onError?.("tool failed");
    expect(lastMessage(h)?.content).toBe("So far\n\n[tool failed]");
    h.sent[0].handlers.onError?.("<DSML>x</DSML> Whole  failure");
    expect(lastMessage(h)?.content).toBe("Whole failure");
  });
});

describe("failures of the first stream", () => {
  it.each([
    ["a service error with a message", new ChatHttpError(500, "Model overloaded"), "Model overloaded"],
    ["a service error without one", new ChatHttpError(502, ""), "Local execution failed"],
    ["an error object", new Error("Empty response body"), "Empty response body"],
    ["an error without a message", new Error(""), "Local execution failed"],
    ["something that is not an error", "boom", "Request failed"],
    ["leaked markup in the message", new Error('Oops <invoke name="x">'), "Oops"],
  ])("%s", async (_name, failure, text) => {
    const h = harness();
    await typeAndSend(h, "hello");
    h.sent[0].done.reject(failure);
    await flush();
    expect(lastMessage(h)).toMatchObject({ role: "assistant", content: text, retryText: "hello" });
  });

  // A failure is no success: none of these answers carries a "Done" record, in either language.
  it.each([
    ["no answer at all", new NoAnswerError(new TypeError("Load failed")), en, en.loginError("network")],
    ["no answer at all, in Spanish", new NoAnswerError(new TypeError("Load failed")), es, es.loginError("network")],
    ["a service error", new ChatHttpError(502, "502 Bad Gateway"), en, "502 Bad Gateway"],
    ["an exception of the page's own code", new TypeError("undefined is not an object"), en, "undefined is not an object"],
  ])("%s fails the turn without a Done record", async (_name, failure, strings, text) => {
    const h = harness({}, strings);
    await typeAndSend(h, "hello");
    h.sent[0].done.reject(failure);
    await flush();
    expect(lastMessage(h)).toMatchObject({ role: "assistant", content: text, retryText: "hello" });
    expect(lastMessage(h)?.turn).toBeUndefined();
    expect(h.driver.getState().busy).toBe(false);
  });

  // The service's own error event is shown as the answer, but the turn is summed up as failed, not
  // done; "Try again" stays with the failures of the request itself.
  it.each([
    ["the first stream", (h: ReturnType<typeof harness>) => h.sent[0].handlers.onError?.("The model failed."), "The model failed."],
    [
      "a later stream",
      (h: ReturnType<typeof harness>) => {
        h.sent[0].handlers.onToken?.("So far");
        h.driver.streamHandlersFor(h.driver.currentGeneration, "chat-1", new AbortController().signal).onError?.("tool failed");
      },
      "So far\n\n[tool failed]",
    ],
  ])("an error event in %s ends the turn as failed, with its text as the answer", async (_where, fail, text) => {
    const h = harness();
    await typeAndSend(h, "hello");
    fail(h);
    h.sent[0].done.resolve("");
    await flush();
    expect(lastMessage(h)).toMatchObject({ role: "assistant", content: text, turn: { stopped: false, failed: true } });
    expect(lastMessage(h)?.retryText).toBeUndefined();
    await typeAndSend(h, "again");
    h.sent[1].handlers.onToken?.("Fine.");
    h.sent[1].done.resolve("Fine.");
    await flush();
    expect(lastMessage(h)?.turn).not.toHaveProperty("failed");
  });

  it("a cut stream gets no Done record; the next turn that ends well does", async () => {
    const h = harness();
    await typeAndSend(h, "hello");
    h.sent[0].done.reject(new StreamCutError());
    await flush();
    expect(lastMessage(h)?.turn).toBeUndefined();
    await typeAndSend(h, "again");
    h.sent[1].done.resolve("ok");
    await flush();
    expect(lastMessage(h)?.turn).toMatchObject({ stopped: false });
  });

  it("a 401 whose refresh is rejected shows the session text and the re-authentication sheet", async () => {
    const h = harness();
    h.tokens.push({ token: "old", status: "ok" }, { token: null, status: "rejected" });
    await typeAndSend(h, "hello");
    h.sent[0].done.reject(new ChatHttpError(401, "expired"));
    await flush();
    expect(lastMessage(h)).toMatchObject({ role: "assistant", content: en.sessionExpired, retryText: "hello" });
    expect(h.driver.getState()).toMatchObject({ banner: "reauth", reauthEmail: "ana@example.test" });
  });

  it("no token at the start: the session notice and no turn", async () => {
    const h = harness();
    h.tokens.push({ token: null, status: "offline" }, { token: null, status: "offline" });
    await typeAndSend(h, "hello");
    expect(h.sent).toHaveLength(0);
    expect(h.notices).toEqual([en.sessionExpired]);
    expect(h.driver.getState()).toMatchObject({ banner: "reconnecting", composer: "hello" });
    h.driver.dispose();
  });
});

describe("stream handlers and notices", () => {
  it("keys activity by step id, or by count and time; a start stays running", async () => {
    const h = harness({ now: () => 1000 });
    await typeAndSend(h, "x");
    const on = h.sent[0].handlers;
    on.onAgentStep?.({ tool: "search", args: {}, ok: true, id: "s1", phase: "start" });
    on.onAgentStep?.({ tool: "search", args: {}, ok: true, id: "s1", phase: "end" });
    on.onAgentStep?.({ tool: "fetch", args: {}, ok: false });
    const activity = h.driver.getState().activity.map((a) => [a.id, a.status]);
    expect(activity).toEqual([
      ["backend-s1", "done"],
      ["backend-1-1000", "failed"],
    ]);
    on.onPlanProgress?.({ step: 2, total: 5 });
    expect(h.driver.getState().statusText).toBe("Step 2 of 5…");
    on.onStatus?.("   ");
    expect(h.driver.getState().statusText).toBe("Working on the task…");
  });

  it("the agent-required notice turns agent on and sends the last text once more", async () => {
    const h = harness();
    await typeAndSend(h, "organise my desktop");
    h.sent[0].handlers.onMeta?.({ type: "meta", requires_agent: true });
    expect(h.driver.getState().agentRequired).toBe(true);
    h.sent[0].done.resolve("");
    await flush();
    h.driver.enableAgentAndResend();
    await flush();
    expect(h.driver.getState().agentRequired).toBe(false);
    expect(h.sent.map((s) => [s.params.message, s.params.agentMode])).toEqual([
      ["organise my desktop", false],
      ["organise my desktop", true],
    ]);
  });

  it("closing a task marks the card closed, and says so when it fails", async () => {
    const h = harness({ closeChatTask: vi.fn().mockRejectedValueOnce(new Error("close-task HTTP 404")).mockResolvedValue(undefined) });
    await typeAndSend(h, "x");
    h.sent[0].handlers.onFollowups?.({ continue: false, close: true, suggestions: [] });
    h.sent[0].done.resolve("");
    await flush();
    await h.driver.closeTask();
    expect(h.notices).toEqual(["Couldn't close the task. Try again."]);
    await h.driver.closeTask();
    expect(lastMessage(h)?.followups).toMatchObject({ close: true, closed: true });
  });
});

describe("against the real tool-result client", () => {
  afterEach(() => {
    resetChatProtocol();
    vi.unstubAllEnvs();
    vi.unstubAllGlobals();
  });

  it("posts the not-available answer under the action's id and shows the next stream", async () => {
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "http://127.0.0.1:9");
    const bodies: unknown[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_url: string, init: RequestInit) => {
        bodies.push(JSON.parse(String(init.body)));
        return new Response('data: {"type":"token","content":" Noted."}\n\ndata: [DONE]\n\n', { status: 200 });
      }),
    );
    const h = harness({ postToolResult });
    await typeAndSend(h, "x");
    h.sent[0].handlers.onToken?.("Trying.");
    await h.sent[0].handlers.onClientActions?.([{ type: "client_action_required", action_id: "a9", tool: "run_shell", args: {} }]);
    expect(bodies).toEqual([{ session_id: "chat-1", action_id: "a9", result: null, error: "run_shell is not available in this build", client_locale: "en" }]);
    expect(lastMessage(h)?.content).toBe("Trying. Noted.");
  });
});

describe("the answer at the edges of a stream", () => {
  it("Continue in one conversation after a turn in another goes on from its own answer", async () => {
    let fail = true;
    const saved = new Map<string, ReturnType<TurnDriver["getState"]>["messages"]>();
    const h = harness({
      loadMessages: async (_t, chatId) => saved.get(chatId) ?? [],
      postToolResult: async (p) => {
        h.posts.push(p);
        if (fail) throw new ChatHttpError(503, "Service temporarily unavailable");
        p.handlers?.onToken?.(" Resumed.");
        return "";
      },
    });
    await typeAndSend(h, "read my notes");
    await h.sent[0].handlers.onClientActions?.([{ type: "client_action_required", action_id: "act-1", tool: "read_local_file", args: {} }]);
    h.sent[0].done.resolve("");
    await flush();
    const cutAnswer = lastMessage(h)!.content;
    saved.set("chat-1", h.driver.getState().messages);
    await h.driver.openConversation("chat-b");
    await typeAndSend(h, "elsewhere");
    h.sent[1].handlers.onToken?.("Other answer. <DSML> held");
    h.sent[1].done.resolve("");
    await flush();
    await h.driver.openConversation("chat-1");
    fail = false;
    await h.driver.sendFollowup("Continue");
    await flush();
    expect(lastMessage(h)?.content).toBe(`${cutAnswer} Resumed.`);
  });

  it.each([
    ["inside an unclosed DSML block", ["Hi. <DSML> partial"], `Hi. \n\n${en.agentStreamCut}`],
    ["after a '<' that never became a tag", ["Value 3 <"], `Value 3 <\n\n${en.agentStreamCut}`],
  ])("a cut %s still shows the cut paragraph", async (_name, pieces, content) => {
    const h = harness();
    await typeAndSend(h, "x");
    for (const p of pieces) h.sent[0].handlers.onToken?.(p);
    h.sent[0].done.reject(new StreamCutError());
    await flush();
    expect(lastMessage(h)).toMatchObject({ content, followups: { continue: true } });
  });

  it.each([
    ["a trailing '<'", ["1 <"], "1 <"],
    ["the start of a tag that never came", ["See <|DS"], "See <|DS"],
    ["an unclosed DSML block", ["Hi <DSML>secret"], "Hi "],
    ["a closed one", ["A <DSML>x</DSML> b"], "A b"],
  ])("an answer ending with %s", async (_name, pieces, content) => {
    const h = harness();
    await typeAndSend(h, "x");
    for (const p of pieces) h.sent[0].handlers.onToken?.(p);
    h.sent[0].done.resolve("");
    await flush();
    expect(lastMessage(h)?.content).toBe(content);
  });
});

describe("the spoken answer", () => {
  it.each([
    ["a sentence followed by a new one", ["Done.", "Now the next step."], "Done.\n\nNow the next step."],
    ["the start of a tag that never came, released at the end", ["Look. See <|DS"], "Look. See <|DS"],
    ["a closed markup block", ["A <DSML>x</DSML> b."], "A b."],
  ])("hears exactly what the answer shows: %s", async (_name, pieces, content) => {
    const h = harness();
    const heard: string[] = [];
    h.driver.runs.voice = { answerPiece: (p) => heard.push(p), resetAnswer: () => {}, reloadConfig: async () => {} };
    await typeAndSend(h, "x");
    for (const p of pieces) h.sent[0].handlers.onToken?.(p);
    h.sent[0].done.resolve("");
    await flush();
    expect(lastMessage(h)?.content).toBe(content);
    expect(heard.join("")).toBe(content);
  });

  it("reads its settings again on a first stream's meta, which still asks for the agent", async () => {
    const h = harness();
    const reloads: number[] = [];
    h.driver.runs.voice = { answerPiece: () => {}, resetAnswer: () => {}, reloadConfig: async () => void reloads.push(1) };
    await typeAndSend(h, "organise my desktop");
    h.sent[0].handlers.onMeta?.({ type: "meta", requires_agent: true });
    expect([reloads.length, h.driver.getState().agentRequired]).toEqual([1, true]);
  });
});
