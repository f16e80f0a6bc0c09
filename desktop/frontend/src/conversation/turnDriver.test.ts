import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setAuthLibrary } from "../account/authLibrary";
import { resetAuthSessionRestore } from "../account/authSession";
import { installFakeAuthLibrary } from "../account/fakeAuthLibrary";
import { writeCachedProfile } from "../account/profile";
import { getAccessToken, signInWithPassword, type AccessTokenResult } from "../account/session";
import { en, es } from "../i18n/tables";
import type { LocaleStrings } from "../i18n/types";
import { postToolResult, sendChatMessage, type PostToolResultParams, type SendChatMessageParams } from "./chatApi";
import { attachComposerFiles } from "./attachments/attachFlow";
import { openImageChip } from "./images/openImage";
import { generateImage } from "./turnClients";
import { DocumentStore } from "./documents/documentStore";
import { MapPanelStore } from "../rich/maps/mapPanelStore";
import { SocialDraftStore } from "../rich/social/socialDrafts";
import { toggleDocumentAttachment } from "./documents/openDocument";
import { configureChatProtocol, resetChatProtocol } from "../service/chatDeps";
import { defaultTurnDeps } from "../chat/chatServices";
import { ChatHttpError, NoAnswerError, StreamCutError, type ChatStreamHandlers, type ClientAction } from "../service/chatTypes";
import { AgentHttpError, createBackgroundAgentClient } from "../account/backgroundAgents";
import type { TaskTurnClient } from "./turn/taskPolling";
import type { ComposerFile } from "./attachments/composerFile";
import type { ConversationSummary as HistoryItem } from "./history/historyRequests";
import { runClientActionsWith, TurnDriver, type TurnDriverDeps } from "./turnDriver";
import { deferred, type Deferred } from "../test/deferred";

const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(0);
  else await new Promise((r) => setTimeout(r, 0));
};

interface Sent {
  params: SendChatMessageParams;
  handlers: ChatStreamHandlers;
  done: Deferred<string>;
}

interface Harness {
  driver: TurnDriver;
  deps: TurnDriverDeps;
  sent: Sent[];
  posts: PostToolResultParams[];
  notices: string[];
  tokens: AccessTokenResult[];
  history: HistoryItem[];
}

function harness(overrides: Partial<TurnDriverDeps> = {}, strings: LocaleStrings = en): Harness {
  const sent: Sent[] = [];
  const posts: PostToolResultParams[] = [];
  const notices: string[] = [];
  const tokens: AccessTokenResult[] = [];
  const history: HistoryItem[] = [];
  let ids = 0;
  const deps: TurnDriverDeps = {
    getAccessToken: async () => tokens.shift() ?? { token: "tok", status: "ok" },
    sendChatMessage: (params) => {
      const done = deferred<string>();
      sent.push({ params, handlers: params.handlers ?? {}, done });
      return done.promise;
    },
    postToolResult: async (p) => {
      posts.push(p);
      return "";
    },
    cancelToolResult: async () => {},
    closeChatTask: async () => {},
    generateImage: async () => ({ image_id: "img-1", download_url: "http://x/img-1" }),
    fetchImageAttachment: async (p) => ({ filename: p.filename, mime_type: "image/png", data_base64: "AA==" }),
    createBackgroundAgentClient: () => {
      throw new Error("no agents here");
    },
    listConversations: async () => history,
    deleteConversation: async () => {
      throw new Error("delete is not available in this build");
    },
    loadMessages: async () => [],
    runClientActions: runClientActionsWith({}),
    parseAttachments: async () => ({ text: "", images: [] }),
    notify: (text) => notices.push(text),
    strings: () => strings,
    accountEmail: () => "ana@example.test",
    newId: () => `chat-${++ids}`,
    ...overrides,
  };
  const driver = new TurnDriver(deps, { token: "tok" });
  return { driver, deps, sent, posts, notices, tokens, history };
}

async function typeAndSend(h: Harness, text: string) {
  h.driver.setComposer(text);
  h.driver.submitComposer();
  await flush();
}

const lastMessage = (h: Harness) => h.driver.getState().messages.at(-1);
const named = (name: string): ComposerFile => ({ name, type: "text/plain", file: new Blob([name]) });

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

describe("background runs", () => {
  it("switching conversations keeps the run; the answer is there on return and a notice names the chat", async () => {
    const h = harness();
    h.history.push({ id: "chat-1", title: "Trip plan", preview: "plan a trip", updatedAt: 1 });
    await typeAndSend(h, "plan a trip");
    h.sent[0].handlers.onToken?.("Day one");
    await h.driver.openConversation("other");
    expect(h.driver.getState()).toMatchObject({ busy: true, runChatId: "chat-1", activeChatId: "other", messages: [] });
    h.sent[0].handlers.onToken?.(" and day two.");
    expect(h.driver.getState().messages).toEqual([]);
    await h.driver.refreshHistory();
    h.sent[0].done.resolve("");
    await flush();
    expect(h.notices).toEqual(["Done: finished in “Trip plan”"]);
    await h.driver.openConversation("chat-1");
    expect(lastMessage(h)?.content).toBe("Day one and day two.");
  });

  it("the notice falls back to the other-chat text, and stop gives none", async () => {
    const h = harness();
    await typeAndSend(h, "a");
    await h.driver.openConversation("other");
    h.sent[0].done.resolve("");
    await flush();
    expect(h.notices).toEqual(["Done: finished the task in the other chat"]);
    const h2 = harness();
    await typeAndSend(h2, "a");
    await h2.driver.openConversation("other");
    h2.driver.stopRun();
    await flush();
    expect(h2.notices).toEqual([]);
  });

  it.each([
    ["the service cannot be reached", (h: Harness) => h.sent[0].done.reject(new NoAnswerError(new TypeError("Failed to fetch")))],
    ["the service answers 502", (h: Harness) => h.sent[0].done.reject(new ChatHttpError(502, "Bad gateway"))],
    ["the stream is cut", (h: Harness) => h.sent[0].done.reject(new StreamCutError())],
  ])("a turn that fails in another chat is not reported as done: %s", async (_name, fail) => {
    const h = harness();
    await typeAndSend(h, "plan a trip");
    await h.driver.openConversation("other");
    fail(h);
    await flush();
    expect(h.driver.getState()).toMatchObject({ busy: false, runChatId: null });
    expect(h.notices.filter((n) => n.startsWith("Done"))).toEqual([]);
  });

  it("an image or task turn that fails in another chat is not reported as done; one that succeeds is", async () => {
    const image = deferred<{ image_id: string; download_url: string }>();
    const drawing = harness({ generateImage: () => image.promise });
    drawing.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(drawing, "draw a lighthouse");
    await drawing.driver.openConversation("other");
    image.reject(Object.assign(new Error("busy"), { status: 503 }));
    await flush();
    expect(drawing.notices).toEqual([]);

    const submitted = deferred<never>();
    const client: TaskTurnClient = { submit: vi.fn(() => submitted.promise), task: vi.fn(), decide: vi.fn() };
    const task = harness({ createBackgroundAgentClient: () => client });
    task.driver.setTools((t) => ({ ...t, task: true }));
    await typeAndSend(task, "summarise my week");
    await task.driver.openConversation("other");
    submitted.reject(new Error("offline"));
    await flush();
    expect(task.notices).toEqual(["Request failed"]);

    const drawn = deferred<{ image_id: string; download_url: string }>();
    const ok = harness({ generateImage: () => drawn.promise });
    ok.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(ok, "draw a boat");
    await ok.driver.openConversation("other");
    drawn.resolve({ image_id: "img-2", download_url: "http://x/img-2" });
    await flush();
    expect(ok.notices).toEqual(["Done: finished the task in the other chat"]);
  });

  it("a switch while the attachments are read keeps the conversation's messages with the run", async () => {
    const parsed = deferred<{ text: string; images: [] }>();
    const h = harness({ parseAttachments: () => parsed.promise });
    await typeAndSend(h, "earlier");
    h.sent[0].handlers.onToken?.("Earlier answer.");
    h.sent[0].done.resolve("");
    await flush();
    h.driver.composer.addFiles([{ name: "notes.txt", type: "text/plain", file: new Blob(["notes"]) }]);
    await typeAndSend(h, "read this");
    await h.driver.openConversation("other");
    parsed.resolve({ text: "notes", images: [] });
    await flush();
    expect(h.driver.getState()).toMatchObject({ busy: true, runChatId: "chat-1", activeChatId: "other", messages: [] });
    h.sent[1].handlers.onToken?.("Read it.");
    h.sent[1].done.resolve("");
    await flush();
    await h.driver.openConversation("chat-1");
    expect(h.driver.getState().messages.map((m) => m.content)).toEqual(["earlier", "Earlier answer.", "read this", "Read it."]);
  });

  it("a re-read of the files that fails at send posts nothing and keeps files and text", async () => {
    const h = harness({ parseAttachments: () => Promise.reject(new Error("gone")) });
    const file = { name: "notes.txt", type: "text/plain", file: new Blob(["notes"]), parseStatus: "parsing" as const };
    h.driver.composer.addFiles([file]);
    await typeAndSend(h, "read this");
    const s = h.driver.getState();
    expect(h.sent).toHaveLength(0);
    expect(s.files).toEqual([file]);
    expect(s.composer).toBe("read this");
    expect(s.messages).toEqual([]);
    expect(s.busy).toBe(false);
    expect(h.notices).toEqual(["Could not read the attached files. Nothing was sent; try again."]);
  });

  // The files are read while the user may still change them: what changed meanwhile is kept for
  // the next message or left out of this one, never lost or sent anyway.
  it.each<[string, (h: Harness, a: ComposerFile, b: ComposerFile) => void, string[], string, string[]]>([
    ["a file attached meanwhile stays for the next message", (h) => h.driver.composer.addFiles([named("c.txt")]), ["a.txt+b.txt"], "a.txt+b.txt", ["c.txt"]],
    ["a file removed meanwhile is read again out of what is sent", (h) => h.driver.composer.removeFile(0), ["a.txt+b.txt", "b.txt"], "b.txt", []],
    [
      "a file read meanwhile still counts as the one taken",
      (h, a) => h.driver.composer.replaceFile(h.driver.getState().files[0], { ...a, parseStatus: "ready", parsed: { text: "a", images: [] } }),
      ["a.txt+b.txt"],
      "a.txt+b.txt",
      [],
    ],
  ])("%s", async (_case, meanwhile, reads, sentText, left) => {
    const first = deferred<void>();
    const seen: string[] = [];
    const h = harness({
      parseAttachments: async (files) => {
        seen.push(files.map((f) => f.name).join("+"));
        if (seen.length === 1) await first.promise;
        return { text: seen.at(-1)!, images: [] };
      },
    });
    const [a, b] = [named("a.txt"), named("b.txt")];
    h.driver.composer.addFiles([a, b]);
    await typeAndSend(h, "read these");
    meanwhile(h, a, b);
    first.resolve();
    await flush();
    expect(seen).toEqual(reads);
    expect(h.sent[0].params.fileContext).toBe(sentText);
    expect(h.driver.getState().files.map((f) => f.name)).toEqual(left);
  });

  it("sends the files' text and pictures once, then releases them; signing out releases them too", async () => {
    const image = { filename: "p.jpg", mime_type: "image/jpeg", data_base64: "AA" };
    const h = harness({ parseAttachments: async () => ({ text: "--- File: a.txt ---\nhi", images: [image] }) });
    h.driver.composer.addFiles([{ name: "a.txt", type: "text/plain", file: new Blob(["hi"]) }]);
    await typeAndSend(h, "look");
    expect(h.sent[0].params).toMatchObject({ fileContext: "--- File: a.txt ---\nhi", images: [image] });
    expect(h.driver.getState().files).toEqual([]);
    h.driver.composer.addFiles([{ name: "b.txt", type: "text/plain", file: new Blob(["b"]) }]);
    h.driver.signOut();
    expect(h.driver.getState()).toMatchObject({ files: [], previewFile: null });
  });

  it("attaching files turns image mode off and closes the generated image", async () => {
    const h = harness();
    h.driver.modes.toggleImageMode();
    await typeAndSend(h, "a castle");
    expect(h.driver.getState().viewer).toMatchObject({ imageId: "img-1" });
    h.driver.modes.toggleImageMode();
    await attachComposerFiles(h.driver, async () => [new File(["x"], "a.txt")]);
    expect(h.driver.getState()).toMatchObject({ viewer: null, tools: { image: false } });
    expect(h.driver.getState().files.map((f) => f.name)).toEqual(["a.txt"]);
  });

  // The document outranks the file preview and the picture on the stage: left open, it would hide them.
  it.each<[string, (h: Harness) => Promise<void>, (h: Harness) => void]>([
    [
      "attaching files",
      (h) => attachComposerFiles(h.driver, async () => [new File(["x"], "a.txt")]),
      (h) => expect(h.driver.getState().previewFile?.name).toBe("a.txt"),
    ],
    [
      "opening an image chip",
      (h) =>
        openImageChip(
          h.driver,
          "old-1",
          "a fox",
          () => {},
          async () => ({ image_id: "old-1", download_url: "http://x" }),
        ),
      (h) => expect(h.driver.getState().viewer).toMatchObject({ imageId: "old-1" }),
    ],
  ])("%s closes the open document so the stage shows what came", async (_case, act, shown) => {
    const documents = new DocumentStore();
    const h = harness({ documents });
    documents.start({ doc_id: "d1", title: "Plan" });
    await act(h);
    expect(documents.getState().activeDocId).toBeNull();
    expect(Object.keys(documents.getState().docs)).toEqual(["d1"]);
    shown(h);
  });

  it("opening a conversation while idle moves the generation on", async () => {
    const h = harness();
    const before = h.driver.currentGeneration;
    await h.driver.openConversation("x");
    expect(h.driver.currentGeneration).toBe(before + 1);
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

describe("the token", () => {
  it.each([
    [
      "offline keeps a forced refresh's second look",
      [
        { token: null, status: "offline" },
        { token: "cached", status: "ok" },
      ],
      "tok",
      "cached",
      null,
    ],
    [
      "offline twice shows the reconnecting banner",
      [
        { token: null, status: "offline" },
        { token: null, status: "offline" },
      ],
      "tok",
      null,
      "reconnecting",
    ],
    ["rejected shows the sheet", [{ token: null, status: "rejected" }], "tok", null, "reauth"],
    ["signed out stays quiet", [{ token: null, status: "rejected" }], null, null, null],
  ] as const)("%s", async (_name, answers, earlier, expected, banner) => {
    const h = harness();
    h.driver.signedIn(earlier ?? "x");
    if (earlier === null) h.driver.signOut();
    h.tokens.push(...answers.map((a) => ({ ...a })));
    expect(await h.driver.getTokenOrReauth(true)).toBe(expected);
    expect(h.driver.getState().banner).toBe(banner);
    h.driver.dispose();
  });

  it("a refused renewal opens the sheet with the cached profile's e-mail, and its tokens are gone", async () => {
    localStorage.clear();
    resetAuthSessionRestore();
    const lib = installFakeAuthLibrary();
    try {
      const token = await signInWithPassword("ana@example.test", "pw");
      writeCachedProfile({ displayName: "Ana", email: "ana@example.test", photoURL: null, initials: "A" });
      lib.sessionAnswer = () => Object.assign(new Error("Refresh Token has been revoked"), { name: "NotAuthorizedException" });
      const h = harness({ getAccessToken, accountEmail: defaultTurnDeps.accountEmail });
      h.driver.signedIn(token!);
      expect(await h.driver.getTokenOrReauth(true)).toBeNull();
      expect(h.driver.getState()).toMatchObject({ banner: "reauth", reauthEmail: "ana@example.test", token });
      expect(JSON.stringify({ ...localStorage })).not.toContain(token!);
      h.driver.dispose();
    } finally {
      setAuthLibrary(null);
      localStorage.clear();
    }
  });

  it("a successful attempt removes the reconnecting banner", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const h = harness();
      h.tokens.push({ token: null, status: "offline" }, { token: null, status: "offline" });
      await h.driver.getTokenOrReauth(true);
      expect(h.driver.getState().banner).toBe("reconnecting");
      h.tokens.push({ token: "back", status: "ok" });
      await vi.advanceTimersByTimeAsync(1_000);
      expect(h.driver.getState()).toMatchObject({ banner: null, token: "back" });
    } finally {
      vi.useRealTimers();
    }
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

describe("image and task turns", () => {
  it("a question in image mode goes to the chat and image mode goes off", async () => {
    const h = harness();
    h.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(h, "what can you do?");
    expect(h.notices).toEqual(["Sent as a normal message — it didn't look like an image request"]);
    expect(h.sent).toHaveLength(1);
    expect(h.driver.getState().tools.image).toBe(false);
  });

  it("an image request makes the picture the answer, and a failure says so", async () => {
    const h = harness();
    h.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(h, "a drawing of a lighthouse?");
    expect(h.sent).toHaveLength(0);
    expect(lastMessage(h)).toEqual({
      role: "assistant",
      content: "Here’s your image.",
      attachments: [{ kind: "image", id: "img-1", title: "a drawing of a lighthouse?" }],
    });
    expect(h.driver.getState()).toMatchObject({ busy: false, statusText: null, viewer: { imageId: "img-1" } });
    expect(h.driver.getState().tools.image).toBe(false);

    const failing = harness({ generateImage: async () => Promise.reject(Object.assign(new Error("busy"), { status: 503 })) });
    failing.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(failing, "paint a boat");
    expect(lastMessage(failing)?.content).toBe("Could not create the image. Try again in a moment.");
  });

  it.each([
    ["no answer at all", () => Promise.reject(new TypeError("Failed to fetch")), en, en.loginError("network")],
    ["no answer at all, in Spanish", () => Promise.reject(new TypeError("Load failed")), es, es.loginError("network")],
    ["a service error", async () => new Response("{}", { status: 503 }), en, en.imageGenFailed],
  ])("an image request that fails with %s says why", async (_name, answer, strings, text) => {
    vi.stubGlobal("fetch", vi.fn(answer));
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "http://127.0.0.1:9");
    try {
      const h = harness({ generateImage }, strings);
      h.driver.setTools((t) => ({ ...t, image: true }));
      await typeAndSend(h, "a drawing of a lighthouse");
      await flush();
      expect(lastMessage(h)).toEqual({ role: "assistant", content: text });
      expect(h.driver.getState()).toMatchObject({ busy: false, statusText: null });
    } finally {
      vi.unstubAllGlobals();
      vi.unstubAllEnvs();
    }
  });

  it("a shown picture with its attach switch on goes out with the next message", async () => {
    const h = harness();
    h.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(h, "draw a fox");
    h.driver.setViewerAttach(true);
    await typeAndSend(h, "describe it");
    expect(h.sent[0].params.images).toEqual([{ filename: "norwenthal-img-1.png", mime_type: "image/png", data_base64: "AA==" }]);
    expect(h.driver.getState().viewer?.attach).toBe(false);
  });

  it("an image chip shows its picture once the service still has it; a failure only says so", async () => {
    const h = harness();
    h.driver.composer.addFiles([{ name: "a.txt", type: "text/plain", file: new Blob(["a"]) }]);
    const failed = vi.fn();
    await openImageChip(h.driver, "old-1", "a fox", failed, async () => Promise.reject(new Error("gone")));
    expect(failed).toHaveBeenCalledTimes(1);
    expect(h.driver.getState().viewer).toBeNull();
    await openImageChip(h.driver, "old-1", "a fox", failed, async () => ({ image_id: "old-1", download_url: "http://x" }));
    expect(h.driver.getState()).toMatchObject({ viewer: { imageId: "old-1", title: "a fox", attach: false }, previewFile: null });
    expect(h.driver.getState().files).toHaveLength(1);
  });

  it("a streamed document takes the stage, has its activity item and ends as a chip; a new chat forgets it", async () => {
    const documents = new DocumentStore();
    const h = harness({ documents });
    h.driver.modes.toggleSocialMode();
    await typeAndSend(h, "write a plan");
    const on = h.sent[0].handlers;
    on.onDocumentChunk?.({ type: "document_chunk", doc_id: "d1", delta: "early" });
    on.onDocumentStart?.({ type: "document_start", doc_id: "d1", title: "Plan" });
    expect(h.driver.modes.getState().panels.social).toBe(false);
    expect(h.driver.getState().activity.map((a) => [a.kind, a.status])).toEqual([["other", "running"]]);
    on.onDocumentChunk?.({ type: "document_chunk", doc_id: "d1", delta: "# Plan" });
    on.onDocumentEnd?.({ type: "document_end", doc_id: "d1", title: "Plan v2", urls: { md: "https://f/p.md" } });
    on.onDocumentEnd?.({ type: "document_end", doc_id: "d1" });
    expect(documents.activeDoc).toMatchObject({ content: "# Plan", title: "Plan v2", streaming: false });
    expect(h.driver.getState().activity.map((a) => a.status)).toEqual(["done"]);
    expect(lastMessage(h)?.attachments).toEqual([{ kind: "document", id: "d1", title: "Plan v2" }]);
    on.onDocumentStart?.({ type: "document_start", doc_id: "d2", title: "Other" });
    on.onDocumentError?.({ type: "document_error", doc_id: "d2" });
    expect(h.driver.getState().activity.at(-1)).toMatchObject({ status: "failed", note: "unknown_error" });
    h.driver.startNewChat();
    expect(documents.getState()).toEqual({ docs: {}, activeDocId: null });
  });

  it("two documents of one run have an activity item each, settled on their own", async () => {
    const h = harness({ documents: new DocumentStore() });
    await typeAndSend(h, "write two plans");
    const on = h.sent[0].handlers;
    on.onDocumentStart?.({ type: "document_start", doc_id: "d1", title: "First" });
    on.onDocumentStart?.({ type: "document_start", doc_id: "d2", title: "Second" });
    on.onDocumentEnd?.({ type: "document_end", doc_id: "d1" });
    const items = () => h.driver.getState().activity.map((a) => [a.label, a.status]);
    expect(items()).toEqual([
      ["Wrote the document · First", "done"],
      ["Wrote the document · Second", "running"],
    ]);
    on.onDocumentError?.({ type: "document_error", doc_id: "d2" });
    expect(items().map(([, status]) => status)).toEqual(["done", "failed"]);
  });

  it("the document's attach switch removes pending files, else attaches the document as markdown", () => {
    const h = harness();
    h.driver.composer.addFiles([{ name: "a.txt", type: "text/plain", file: new Blob(["a"]) }]);
    toggleDocumentAttachment(h.driver.composer, "# Plan", "Plan.md");
    expect(h.driver.getState().files).toEqual([]);
    toggleDocumentAttachment(h.driver.composer, "# Plan", "Plan.md");
    expect(h.driver.getState().files).toMatchObject([{ name: "Plan.md", type: "text/markdown", parseStatus: "ready", parsed: { text: "# Plan", images: [] } }]);
  });

  it("a task turn adds the card, polls it until it is done, and names failures", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const statuses = ["running", "completed"];
      const client: TaskTurnClient = {
        submit: vi.fn(async () => ({ lane: "now", task: { id: "t1", status: "queued", result: "", actions: [] }, chat_saved: false })),
        task: vi.fn(async () => ({ id: "t1", status: statuses.shift() ?? "completed", result: "All done", actions: [] })),
        decide: vi.fn(),
      };
      const h = harness({ createBackgroundAgentClient: () => client });
      h.driver.setTools((t) => ({ ...t, task: true }));
      await typeAndSend(h, "summarise my week");
      // The service's key form, not the chat's id form.
      expect(client.submit).toHaveBeenCalledWith(
        { instruction: "summarise my week", when: "now", agentId: null, conversationId: "chat-1" },
        expect.stringMatching(/^corv-([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|[0-9a-f]{32})$/),
      );
      expect(lastMessage(h)?.taskCard).toEqual({ id: "t1", status: "queued", result: "", actions: [] });
      expect(h.notices).toEqual(["The task is in Tasks, but this chat did not keep it."]);
      expect(h.driver.getState()).toMatchObject({ busy: false, tools: { task: false } });
      await vi.advanceTimersByTimeAsync(8_000);
      expect(lastMessage(h)?.taskCard?.status).toBe("completed");
      await vi.advanceTimersByTimeAsync(20_000);
      expect(client.task).toHaveBeenCalledTimes(2);

      const refused = harness({
        createBackgroundAgentClient: () => ({
          ...client,
          submit: async () => Promise.reject(Object.assign(new Error("x"), { code: "instruction_too_short" })),
        }),
      });
      refused.driver.setTools((t) => ({ ...t, task: true }));
      await typeAndSend(refused, "hi there");
      expect(refused.notices).toEqual(["Describe the task in a few more words"]);
    } finally {
      vi.useRealTimers();
    }
  });
});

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

describe("leaving an account", () => {
  const jwt = (sub: string) => `e30.${btoa(JSON.stringify({ sub })).replace(/=+$/, "")}.sig`;
  const refusedThenSignedIn = (sub: string) => async (h: Harness) => {
    h.tokens.push({ token: null, status: "rejected" });
    await h.driver.getTokenOrReauth(true);
    h.driver.signedIn(jwt(sub));
  };
  it.each<[string, boolean, (h: Harness) => void | Promise<void>]>([
    ["signing out", false, (h) => h.driver.signOut()],
    ["another user signing in after a refused renewal", false, refusedThenSignedIn("bea")],
    ["the same user signing in again", true, refusedThenSignedIn("ana")],
  ])("%s: the stage keeps its document, picture, map and social drafts: %s", async (_case, kept, leave) => {
    const documents = new DocumentStore();
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const answers: AccessTokenResult[] = [];
    const h = harness({ documents, maps, social, getAccessToken: async () => answers.shift() ?? { token: jwt("ana"), status: "ok" } });
    h.tokens = answers;
    h.driver.signedIn(jwt("ana"));
    h.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(h, "draw a fox");
    documents.start({ doc_id: "d1", title: "Plan" });
    maps.openFromPayload({ map_id: "m1", view_state: { center: [2.35, 48.85], zoom: 12 }, brief: "Cafes" });
    social.openComposerDraft("Social draft");
    await leave(h);
    expect(documents.getState().activeDocId).toBe(kept ? "d1" : null);
    expect(maps.getState().artifact?.mapId ?? null).toBe(kept ? "m1" : null);
    expect(Object.keys(social.getState().drafts)).toHaveLength(kept ? 1 : 0);
    expect(Object.keys(documents.getState().docs)).toEqual(kept ? ["d1"] : []);
    expect(h.driver.getState().viewer).toEqual(kept ? expect.objectContaining({ imageId: "img-1" }) : null);
    h.driver.dispose();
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
});

describe("the map and social events", () => {
  const VIEW = { center: [2.35, 48.85], zoom: 12 };

  it("open the map once, settle its item, add its chip once, and send its brief with the next turn", async () => {
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const h = harness({ maps, social });
    await typeAndSend(h, "cafes near me");
    const on = h.sent[0].handlers;
    on.onMapStart?.({ type: "map_start", title: "Cafes" });
    expect(h.driver.getState().activity.map((a) => [a.id, a.status])).toEqual([["panel-map", "running"]]);
    const payload = {
      type: "map_end",
      map_id: "m1",
      title: "Cafes",
      view_state: VIEW,
      markers: [{ lng_lat: [2.3, 48.8] }],
      brief: "Three cafes in the Marais",
    };
    on.onMapEnd?.(payload);
    on.onMapEnd?.(payload);
    expect(h.driver.getState().activity.map((a) => [a.id, a.status])).toEqual([["panel-map", "done"]]);
    expect(maps.getState()).toMatchObject({ panelOpen: true, artifact: { mapId: "m1", brief: "Three cafes in the Marais" } });
    expect(lastMessage(h)?.attachments).toEqual([
      { kind: "map", id: "m1", title: "Cafes", view_state: VIEW, markers: [{ lng_lat: [2.3, 48.8] }], route: undefined, brief: "Three cafes in the Marais" },
    ]);
    h.sent[0].done.resolve("");
    await flush();
    await typeAndSend(h, "and bakeries?");
    expect(h.sent[1].params.mapBrief).toBe("Three cafes in the Marais");
    h.sent[1].done.resolve("");
    await flush();
    maps.closePanel();
    await typeAndSend(h, "and parks?");
    expect(h.sent[2].params.mapBrief).toBeUndefined();
  });

  it.each<[string, (h: Harness) => void | Promise<void>, string | null]>([
    ["opening another conversation", (h) => h.driver.openConversation("other"), "m1"],
    ["a new chat", (h) => h.driver.startNewChat(), null],
  ])("%s closes the map and its brief stays out of the next turn", async (_case, leave, keptMap) => {
    const maps = new MapPanelStore();
    const h = harness({ maps, social: new SocialDraftStore() });
    maps.openFromPayload({ map_id: "m1", view_state: VIEW, brief: "Three cafes in the Marais" });
    await leave(h);
    expect([maps.getState().panelOpen, maps.getState().artifact?.mapId ?? null]).toEqual([false, keptMap]);
    await typeAndSend(h, "hello");
    expect(h.sent[0].params.mapBrief).toBeUndefined();
  });

  it("an unreadable map and a map error fail the item with the load-error toast or the message", async () => {
    const h = harness({ maps: new MapPanelStore(), social: new SocialDraftStore() });
    await typeAndSend(h, "map");
    const on = h.sent[0].handlers;
    on.onMapStart?.({ type: "map_start", title: "Nowhere" });
    on.onMapEnd?.({ type: "map_end", map_id: "m1", view_state: { zoom: 3 } });
    expect(h.driver.getState().activity.at(-1)).toMatchObject({ id: "panel-map", status: "failed" });
    on.onMapError?.({ type: "map_error", message: "  tiles down " });
    expect(h.notices).toEqual(["Map failed to load", "tiles down"]);
    expect(lastMessage(h)?.attachments).toBeUndefined();
  });

  it("stream a social draft into the panel and settle its item; a failure fails it", async () => {
    const social = new SocialDraftStore();
    const h = harness({ maps: new MapPanelStore(), social });
    await typeAndSend(h, "post about the launch");
    const on = h.sent[0].handlers;
    on.onSocialStart?.({ type: "social_start", draft_id: "d1", title: "Launch" });
    expect(social.getState()).toMatchObject({ activeDraftId: "d1", panelOpen: true });
    expect(h.driver.getState().activity.map((a) => [a.id, a.status])).toEqual([["panel-social", "running"]]);
    on.onSocialEnd?.({ type: "social_end", draft_id: "d1", title: "Launch", platforms: [{ id: "linkedin", text: "We launched" }] });
    expect(h.driver.getState().activity.map((a) => a.status)).toEqual(["done"]);
    expect(social.getState().drafts.d1).toMatchObject({ streaming: false, platforms: [{ id: "linkedin", text: "We launched" }] });
    on.onSocialStart?.({ type: "social_start", draft_id: "d2" });
    on.onSocialError?.({ type: "social_error", draft_id: "d2", message: "quota" });
    expect(h.driver.getState().activity.at(-1)).toMatchObject({ status: "failed", note: "quota" });
    expect(social.getState().drafts.d2.error).toBe("quota");
  });

  it("a map chip opens its map over the other panels; one that does not read as a map opens nothing", () => {
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const h = harness({ maps, social });
    social.openFreshComposerDraft("x");
    h.driver.stage.showImage("img-1", "Picture");
    expect(h.driver.stage.openMapAttachment({ kind: "map", id: "m9", title: "Walk", view_state: VIEW })).toBe(true);
    expect([maps.getState().artifact?.mapId, maps.getState().panelOpen, social.getState().panelOpen, h.driver.getState().viewer]).toEqual([
      "m9",
      true,
      false,
      null,
    ]);
    maps.closePanel();
    expect(h.driver.stage.openMapAttachment({ kind: "map", id: "m10", view_state: { zoom: 2 } })).toBe(false);
    expect([maps.getState().artifact?.mapId, maps.getState().panelOpen]).toEqual(["m9", false]);
  });

  it("are ignored on the later streams of a turn", async () => {
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const h = harness({ maps, social });
    await typeAndSend(h, "go");
    const later = h.driver.streamHandlersFor(h.driver.currentGeneration, "chat-1", new AbortController().signal);
    later.onMapEnd?.({ type: "map_end", map_id: "m1", view_state: VIEW });
    later.onSocialStart?.({ type: "social_start", draft_id: "d1" });
    expect([maps.getState().panelOpen, social.getState().panelOpen, h.driver.getState().activity]).toEqual([false, false, []]);
  });

  it("the social switch opens a draft to write in and closes it; the map switch turned off closes the map", async () => {
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const h = harness({ maps, social });
    h.driver.modes.toggleSocialMode();
    expect(social.getState().panelOpen).toBe(true);
    expect(social.getState().drafts[social.getState().activeDraftId!].title).toBe("Social draft");
    h.driver.modes.toggleSocialMode();
    expect(social.getState().panelOpen).toBe(false);
    h.driver.modes.toggleMapMode();
    maps.openFromPayload({ map_id: "m", view_state: VIEW });
    h.driver.modes.toggleMapMode();
    expect(maps.getState()).toMatchObject({ panelOpen: false, artifact: { mapId: "m" } });
  });

  it.each(["toggleSocialMode", "toggleTravelMode"] as const)("%s turned on clears the map, the picture, the previewed file and the document", (toggle) => {
    const maps = new MapPanelStore();
    const documents = new DocumentStore();
    const h = harness({ maps, social: new SocialDraftStore(), documents });
    maps.openFromPayload({ map_id: "m", view_state: VIEW });
    h.driver.stage.showImage("img-1", "a fox");
    h.driver.composer.addFiles([{ name: "a.txt", type: "text/plain", file: new Blob(["a"]) }]);
    documents.start({ type: "document_start", doc_id: "d1", title: "Plan" });
    h.driver.modes[toggle]();
    expect([maps.getState().panelOpen, h.driver.getState().viewer, h.driver.getState().previewFile, documents.getState().activeDocId]).toEqual([
      false,
      null,
      null,
      null,
    ]);
  });
});
