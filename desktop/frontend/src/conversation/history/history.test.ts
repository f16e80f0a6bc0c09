// The conversation history against a fake fetch and a driver with fake service calls: the requests,
// the mapping of stored messages, the restore after a reload and the delete flow.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { en, es } from "../../i18n/tables";
import { memoryStorage } from "../../test/memoryStorage";
import { historyFirstLoading, SessionCore } from "../turn/sessionCore";
import { fakeTurnDriver } from "../../test/fakeTurnDriver";
import type { TurnDriver, TurnDriverDeps } from "../turnDriver";
import { saveActivityRecord, readActivityRecords } from "../records/activityRecords";
import { ACTIVE_CONVERSATION_KEY, sessionActiveConversation } from "./activeConversation";
import { deleteConversationFromScreen } from "./deleteConversation";
import { mapHistoryItems } from "../records/historyMapping";
import { deleteConversation, HistoryRequestError, listConversations, loadConversationItems, type ConversationSummary } from "../records/historyRequests";

const BASE = "http://127.0.0.1:8787";
type Call = { url: string; init: RequestInit };
let calls: Call[];
let answers: Response[];

beforeEach(() => {
  vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", BASE);
  vi.stubGlobal("localStorage", memoryStorage());
  calls = [];
  answers = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      calls.push({ url, init });
      const next = answers.shift();
      if (!next) throw new Error("no more answers");
      return next;
    }),
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
const flush = () => new Promise((r) => setTimeout(r, 0));

describe("history requests", () => {
  it("send the query strings and headers, percent-encode the id in all three paths and read the summary", async () => {
    answers.push(
      json({
        items: [{ conversation_id: "a/b?c", title: "", preview: "p", updated_at: 5, created_at: 2, message_count: 3 }, { title: "no id" }, "junk"],
        nextCursor: "x",
      }),
      json({ items: [{ role: "user", content: "hi" }] }),
      new Response(null, { status: 204 }),
    );
    const list = await listConversations("tok");
    expect(list).toEqual([
      { id: "a/b?c", title: "Untitled", preview: "p", updatedAt: 5, createdAt: 2, messageCount: 3 },
      { id: "", title: "no id", preview: "", updatedAt: 0 },
    ]);
    await loadConversationItems("tok", "a/b?c");
    await deleteConversation("tok", "a/b?c");
    expect(calls.map((c) => [c.init.method ?? "GET", c.url])).toEqual([
      ["GET", `${BASE}/api/norwenthal/conversations?limit=30`],
      ["GET", `${BASE}/api/norwenthal/conversations/a%2Fb%3Fc/messages?limit=200`],
      ["DELETE", `${BASE}/api/norwenthal/conversations/a%2Fb%3Fc`],
    ]);
    for (const c of calls) expect(c.init.headers).toEqual({ accept: "application/json", authorization: "Bearer tok" });
  });

  it.each([
    ["list", () => listConversations("tok"), "conversations HTTP 500"],
    ["messages", () => loadConversationItems("tok", "c1"), "messages HTTP 404"],
    ["delete", () => deleteConversation("tok", "c1"), "delete HTTP 503"],
  ])("a refused %s names the request and the status", async (_what, call, text) => {
    answers.push(json({ detail: "no" }, Number(text.slice(-3))));
    const err = await call().catch((e: unknown) => e);
    expect(err).toBeInstanceOf(HistoryRequestError);
    expect((err as Error).message).toBe(text);
  });

  it("without a usable service address: no list, no messages, and a delete that says why", async () => {
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "http://example.test");
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await listConversations("tok")).toEqual([]);
    expect(await loadConversationItems("tok", "c1")).toEqual([]);
    await expect(deleteConversation("tok", "c1")).rejects.toThrow("Backend URL not configured");
    expect(calls).toEqual([]);
  });
});

describe("stored messages as the screen's messages", () => {
  it("keeps attachments that are objects with a kind other than questions and an id, with map members and a task card", () => {
    const [m] = mapHistoryItems("c1", [
      {
        role: "tool",
        content: "Here.",
        attachments: [
          { kind: "image", id: "i1", title: "" },
          { kind: "document", id: "d1", title: "Plan", extra: 1 },
          { kind: "", id: "x" },
          { kind: "image", id: "" },
          { kind: "questions", id: "q" },
          "not an object",
          { kind: "map", id: "m1", view_state: { zoom: 3 }, markers: [1], route: null, brief: "  near  ", other: 2 },
          { kind: "task", id: "t1" },
        ],
      },
    ]);
    expect(m.role).toBe("assistant");
    expect(m.attachments).toEqual([
      { kind: "image", id: "i1" },
      { kind: "document", id: "d1", title: "Plan" },
      { kind: "map", id: "m1", view_state: { zoom: 3 }, markers: [1], route: null, brief: "near" },
      { kind: "task", id: "t1" },
    ]);
    expect(m.taskCard).toEqual({ id: "t1", status: "queued", result: "" });
  });

  it.each([
    ["English", "Let me check.\nBefore I go on I need to know:\n1. Which city?", "Let me check."],
    ["Spanish", "Voy a mirar.  \nAntes de seguir necesito saber:\n1. ¿Qué ciudad?", "Voy a mirar."],
    ["Spanish first", "A Before I go on I need to know: B Antes de seguir necesito saber: C", "A Before I go on I need to know: B"],
    ["neither marker", "Just text.  ", "Just text.  "],
  ])("a questions attachment gives the question record and cuts the text (%s)", (_what, content, expected) => {
    const questions = [{ question: "Which city?", options: ["Lyon", "Oslo"] }];
    const [m] = mapHistoryItems("c1", [
      {
        role: "assistant",
        content,
        attachments: [
          { kind: "questions", questions },
          { kind: "questions", questions: [{ question: "Second?" }] },
        ],
      },
    ]);
    expect(m.content).toBe(expected);
    expect(m.questions).toEqual([{ question: "Which city?", options: [{ label: "Lyon" }, { label: "Oslo" }], multiSelect: false }]);
    expect(m.attachments).toBeUndefined();
  });

  it("leaves a user message's questions attachment and text alone, and merges the kept activity records", () => {
    saveActivityRecord("c1", { ordinal: 1, answerKey: "seconddone", activity: [], turn: { startedAt: 1, endedAt: 9 } });
    const out = mapHistoryItems("c1", [
      { role: "user", content: "Before I go on I need to know: x", attachments: [{ kind: "questions", questions: [{ question: "Q?" }] }] },
      { role: "assistant", content: "First" },
      { role: "assistant", content: "Second, done!" },
    ]);
    expect(out[0]).toEqual({ role: "user", content: "Before I go on I need to know: x" });
    expect(out[1].turn).toBeUndefined();
    expect(out[2].turn).toEqual({ startedAt: 1, endedAt: 9, stopped: false });
  });
});

describe("an image turn's stored answer", () => {
  const picture = { kind: "image", id: "img-1", title: "a lighthouse" };
  it.each([
    ["the English words, on a Spanish page", "Here’s your image.", [picture], es, es.imageGenReady],
    ["the Spanish words, on an English page", "Aquí está tu imagen.", [picture], en, en.imageGenReady],
    ["no words", " ", [picture], es, es.imageGenReady],
    ["words of its own", "A lighthouse at dusk.", [picture], es, "A lighthouse at dusk."],
    ["a document beside the picture", "Here’s your image.", [picture, { kind: "document", id: "d1" }], es, "Here’s your image."],
  ])("with %s shows the page's words only for a lone picture", async (_case, content, attachments, strings, shown) => {
    const { driver } = harness({
      overrides: {
        strings: () => strings,
        loadMessages: async (_t, id) =>
          mapHistoryItems(id, [
            { role: "user", content: "Here’s your image." },
            { role: "assistant", content, attachments },
          ]),
      },
    });
    await driver.openConversation("c2");
    await flush();
    expect(driver.getState().messages.map((m) => m.content)).toEqual(["Here’s your image.", shown]);
    driver.dispose();
  });
});

/** A driver with fake service calls; the history list is `history`, the ids deleted on the service `deleted`. */
function harness(options: { overrides?: Partial<TurnDriverDeps>; token?: string | null; activeChatId?: string } = {}) {
  const history: ConversationSummary[] = [];
  const deleted: string[] = [];
  const fake = fakeTurnDriver({
    ...options,
    overrides: {
      listConversations: async () => [...history],
      deleteConversation: async (_t, id) => {
        deleted.push(id);
      },
      ...options.overrides,
    },
  });
  return { driver: fake.driver, fake, history, deleted };
}

describe("restoring the shown conversation after a reload", () => {
  const summary = (id: string): ConversationSummary => ({ id, title: id, preview: "", updatedAt: 1 });

  it.each([
    ["messages HTTP 404", "a new chat"],
    ["messages HTTP 500", "kept"],
    ["Failed to fetch", "kept"],
    ["code 4040", "kept"],
  ])("a load failing with %j leaves the shown id %s", async (failure, expected) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    sessionStorage.setItem(ACTIVE_CONVERSATION_KEY, "kept");
    const loads: string[] = [];
    const { driver } = harness({
      token: null,
      overrides: {
        activeConversation: sessionActiveConversation(),
        loadMessages: async (_t, id) => {
          loads.push(id);
          throw new Error(failure);
        },
      },
    });
    expect(driver.getState().activeChatId).toBe("kept");
    expect(loads).toEqual([]);
    driver.session.setStoredToken("tok");
    await flush();
    expect(loads).toEqual(["kept"]);
    const shownId = driver.getState().activeChatId;
    expect(shownId === "kept" ? "kept" : shownId.startsWith("chat-") ? "a new chat" : shownId).toBe(expected);
    expect(sessionStorage.getItem(ACTIVE_CONVERSATION_KEY)).toBe(shownId);
    driver.dispose();
  });

  it("shows the loaded messages only while the screen is still empty and on that conversation", async () => {
    sessionStorage.setItem(ACTIVE_CONVERSATION_KEY, "kept");
    let release: (m: { role: "assistant"; content: string }[]) => void = () => {};
    const { driver, history } = harness({
      token: null,
      overrides: {
        activeConversation: sessionActiveConversation(),
        loadMessages: (_t, id) => (id === "kept" ? new Promise((r) => (release = r)) : Promise.resolve([])),
      },
    });
    history.push(summary("kept"), summary("other"));
    driver.session.setStoredToken("tok");
    await flush();
    void driver.openConversation("other");
    release([{ role: "assistant", content: "late" }]);
    await flush();
    expect(driver.getState().activeChatId).toBe("other");
    expect(driver.getState().messages).toEqual([]);
    driver.dispose();
  });
});

describe("the list's loading flag", () => {
  const summary = (id: string): ConversationSummary => ({ id, title: id, preview: "", updatedAt: 1 });
  /** A session whose list requests wait for the test: `answer(k, ids)` ends the k-th, `fail(k)` refuses it. */
  function pendingLists() {
    const pending: { resolve(list: ConversationSummary[]): void; reject(err: Error): void }[] = [];
    const session = new SessionCore(
      {
        getAccessToken: async () => ({ token: "tok", status: "ok" }),
        listConversations: () => new Promise((resolve, reject) => pending.push({ resolve, reject })),
        deleteConversation: async () => {},
        strings: () => en,
        accountEmail: () => "",
      },
      { conversations: [summary("gone"), summary("kept")] },
    );
    const answer = async (k: number, ids: string[]) => {
      pending[k].resolve(ids.map(summary));
      await flush();
    };
    const fail = async (k: number) => {
      pending[k].reject(new Error("conversations HTTP 500"));
      await flush();
    };
    return { session, answer, fail, ids: () => session.getState().conversations.map((c) => c.id) };
  }

  it.each([
    ["answered", false],
    ["refused", true],
  ])("a list %s after a delete clears the flag and does not bring the deleted entry back", async (_what, refused) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = pendingLists();
    s.session.setStoredToken("tok");
    expect(s.session.getState().historyLoading).toBe(true);
    await s.session.deleteConversationById("gone");
    expect(s.session.getState().historyLoading).toBe(false);
    if (refused) await s.fail(0);
    else await s.answer(0, ["gone", "kept"]);
    expect(s.session.getState().historyLoading).toBe(false);
    expect(s.ids()).toEqual(["kept"]);
  });

  // Every send renews the token and every renewal reads the list again: a user without saved chats
  // must not see placeholder rows flash over the empty list at each of them.
  it("shows as loading only the first read since the sign-in, not the reads that follow it", async () => {
    const s = pendingLists();
    const firstLoading = () => historyFirstLoading(s.session.getState());
    s.session.setStoredToken("tok");
    expect(firstLoading()).toBe(true);
    await s.answer(0, []);
    expect(firstLoading()).toBe(false);
    void s.session.refreshHistory();
    expect(s.session.getState().historyLoading).toBe(true);
    expect(firstLoading()).toBe(false);
    await s.answer(1, []);
    s.session.signOut();
    s.session.signedIn("tok2");
    expect(firstLoading()).toBe(true);
  });

  // A window that starts with a stored session reads the list with the stored token, with the renewed
  // one and for the user's data; the first two answer first and are not taken.
  it("keeps showing the first load until a list is taken, and forgets a read left over from before a sign-out", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = pendingLists();
    const firstLoading = () => historyFirstLoading(s.session.getState());
    s.session.setStoredToken("tok");
    void s.session.refreshHistory();
    void s.session.refreshHistory();
    await s.fail(0);
    await s.answer(1, ["outdated"]);
    expect(firstLoading()).toBe(true);
    await s.answer(2, ["a"]);
    expect(firstLoading()).toBe(false);
    void s.session.refreshHistory();
    s.session.signOut();
    await s.answer(3, ["before the sign-out"]);
    s.session.signedIn("tok2");
    expect(firstLoading()).toBe(true);
    await s.answer(4, []);
    expect(firstLoading()).toBe(false);
    expect(s.ids()).toEqual([]);
  });

  it("an older list settling leaves the flag to the newest request, whose list is taken", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = pendingLists();
    s.session.setStoredToken("tok");
    void s.session.refreshHistory();
    await s.answer(0, ["old"]);
    expect(s.session.getState().historyLoading).toBe(true);
    expect(s.ids()).toEqual(["gone", "kept"]);
    await s.answer(1, ["new"]);
    expect(s.session.getState().historyLoading).toBe(false);
    expect(s.ids()).toEqual(["new"]);
    void s.session.refreshHistory();
    void s.session.refreshHistory();
    await s.answer(3, ["newest"]);
    await s.fail(2);
    expect(s.session.getState().historyLoading).toBe(false);
    expect(s.ids()).toEqual(["newest"]);
  });
});

describe("deleting a conversation from the screen", () => {
  const summary = (id: string): ConversationSummary => ({ id, title: id, preview: "", updatedAt: 1 });

  /** The screen's side of a delete, recording what it was asked to do. */
  function screenSide(driver: TurnDriver) {
    const forgotten: string[] = [];
    const failures: number[] = [];
    const newChats: string[] = [];
    const deps = {
      session: driver.session,
      runs: driver.runs,
      forgetWorkspace: (chatId: string) => forgotten.push(chatId),
      notifyFailure: () => failures.push(1),
      startNewChat: () => {
        newChats.push(driver.getState().activeChatId);
        driver.startNewChat();
      },
    };
    return { deps, forgotten, failures, newChats };
  }

  /** `background`: the conversation's answer is still running while another one is shown. */
  async function shown(id: string, listed: boolean, refuse: boolean, background = false) {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const h = harness({
      overrides: {
        deleteConversation: async (_t, chatId) => {
          h.deleted.push(chatId);
          if (refuse) throw new HistoryRequestError("delete", 503);
        },
      },
    });
    if (listed) h.history.push(summary("other"), summary(id), summary("third"));
    const driver = h.driver;
    await driver.refreshHistory();
    await driver.openConversation(id);
    if (background) {
      await h.fake.type("Build the plaza");
      await driver.openConversation("other");
    }
    saveActivityRecord(id, { ordinal: 0, answerKey: "a", activity: [], turn: { startedAt: 1, endedAt: 2 } });
    const side = screenSide(driver);
    const done = await deleteConversationFromScreen(id, side.deps);
    return { driver, done, ...side, deleted: h.deleted };
  }

  it("a refused delete puts the shown conversation back in its place, keeps it shown and keeps its binding and records", async () => {
    const r = await shown("c/1", true, true);
    expect(r.done).toBe(false);
    expect(r.deleted).toEqual(["c/1"]);
    expect(r.failures).toHaveLength(1);
    expect(r.driver.getState().conversations.map((c) => c.id)).toEqual(["other", "c/1", "third"]);
    expect(r.driver.getState().activeChatId).toBe("c/1");
    expect(r.forgotten).toEqual([]);
    expect(r.newChats).toEqual([]);
    expect(readActivityRecords("c/1")).toHaveLength(1);
  });

  it("a refused delete of a conversation answering in the background keeps its messages for when it is opened again", async () => {
    const r = await shown("c1", true, true, true);
    expect(r.done).toBe(false);
    expect(r.driver.getState().busy).toBe(false);
    await r.driver.openConversation("c1");
    expect(r.driver.getState().messages.map((m) => [m.role, m.content])).toContainEqual(["user", "Build the plaza"]);
  });

  it("a confirmed delete forgets the binding and records and starts a new chat", async () => {
    const r = await shown("c1", true, false);
    expect(r.done).toBe(true);
    expect(r.driver.getState().conversations.map((c) => c.id)).toEqual(["other", "third"]);
    expect(r.driver.getState().activeChatId).toMatch(/^chat-/);
    expect(r.newChats).toEqual(["c1"]);
    expect(r.forgotten).toEqual(["c1"]);
    expect(readActivityRecords("c1")).toEqual([]);
  });

  it("an unsaved conversation is only dropped, and a new chat starts only when it was shown; signed out nothing happens", async () => {
    const r = await shown("draft", false, false);
    expect(r.deleted).toEqual([]);
    expect(r.forgotten).toEqual(["draft"]);
    expect(r.newChats).toEqual(["draft"]);
    expect(r.driver.getState().activeChatId).toMatch(/^chat-/);

    const h = harness({ activeChatId: "shown" });
    const driver = h.driver;
    const side = screenSide(driver);
    driver.session.signOut();
    expect(await deleteConversationFromScreen("shown", side.deps)).toBe(false);
    expect(side.forgotten).toEqual([]);
    driver.session.setStoredToken("tok");
    await deleteConversationFromScreen("elsewhere", side.deps);
    expect(driver.getState().activeChatId).toBe("shown");
    expect(side.newChats).toEqual([]);
    expect(h.deleted).toEqual([]);
  });
});
