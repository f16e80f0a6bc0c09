// The activity records kept per conversation: replacing, the caps of 60 records and 100
// conversations, the cuts, the answer key that ties a record to its answer, unreadable storage, and
// the record a finished run of the driver leaves.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ActivityEntry } from "../../agent/activity";
import { memoryStorage } from "../../test/memoryStorage";
import { fakeTurnDriver } from "../../test/fakeTurnDriver";
import { mapHistoryItems } from "./historyMapping";
import {
  ACTIVITY_INDEX_KEY,
  ACTIVITY_KEY_PREFIX,
  answerKey,
  forgetActivity,
  readActivityRecords,
  restoreActivity,
  saveActivityRecord,
  type ActivityRecord,
  type RecordedMessage,
} from "./activityRecords";

let storage: Storage;
beforeEach(() => {
  storage = memoryStorage();
  vi.stubGlobal("localStorage", storage);
});
afterEach(() => vi.unstubAllGlobals());

const entry = (id: string, extra: Partial<ActivityEntry> = {}): ActivityEntry => ({
  id,
  label: id,
  progressLabel: id,
  literal: false,
  kind: "read",
  targets: [],
  count: 1,
  status: "done",
  startedAt: 1,
  ...extra,
});
const record = (ordinal: number, text = `answer ${ordinal}`, activity: ActivityEntry[] = [entry(`a${ordinal}`)]): ActivityRecord => ({
  ordinal,
  answerKey: answerKey(text),
  activity,
  turn: { startedAt: 10, endedAt: 20 },
});
const index = () => JSON.parse(storage.getItem(ACTIVITY_INDEX_KEY) ?? "[]") as string[];

describe("saving records", () => {
  it("replaces a record of the same ordinal and keeps the list sorted", () => {
    saveActivityRecord("c1", record(2));
    saveActivityRecord("c1", record(0));
    saveActivityRecord("c1", record(2, "edited", [entry("new")]));
    expect(readActivityRecords("c1").map((r) => [r.ordinal, r.activity[0].id])).toEqual([
      [0, "a0"],
      [2, "new"],
    ]);
  });

  it("the 61st record drops the one with the smallest ordinal", () => {
    for (let i = 0; i <= 60; i++) saveActivityRecord("c1", record(i));
    const ordinals = readActivityRecords("c1").map((r) => r.ordinal);
    expect(ordinals).toHaveLength(60);
    expect(ordinals[0]).toBe(1);
    expect(ordinals[59]).toBe(60);
  });

  it("a 101st conversation removes the records of the least recently written one", () => {
    for (let i = 0; i < 100; i++) saveActivityRecord(`c${i}`, record(0));
    saveActivityRecord("c0", record(1)); // c0 is written again, so c1 is now the oldest
    saveActivityRecord("c100", record(0));
    expect(index()).toHaveLength(100);
    expect(index()[0]).toBe("c100");
    expect(storage.getItem(ACTIVITY_KEY_PREFIX + "c1")).toBeNull();
    expect(readActivityRecords("c0")).toHaveLength(2);
    expect(index()).not.toContain("c1");
  });

  it("cuts detail to 4,000 and sub to 300 characters with an ellipsis, counting characters", () => {
    const detail = "😀".repeat(4_001);
    saveActivityRecord("c1", record(0, "x", [entry("e", { detail, sub: "s".repeat(301) }), entry("f", { detail: "d".repeat(4_000), sub: "short" })]));
    const [cut, whole] = readActivityRecords("c1")[0].activity;
    expect(cut.detail).toBe("😀".repeat(4_000) + "…");
    expect(cut.sub).toBe("s".repeat(300) + "…");
    expect(whole.detail).toBe("d".repeat(4_000));
    expect(whole.sub).toBe("short");
  });

  it("unreadable values count as empty and a refused write is not reported", () => {
    storage.setItem(ACTIVITY_KEY_PREFIX + "c1", "{not json");
    storage.setItem(ACTIVITY_INDEX_KEY, '{"a":1}');
    expect(readActivityRecords("c1")).toEqual([]);
    saveActivityRecord("c1", record(0));
    expect(readActivityRecords("c1")).toHaveLength(1);
    expect(index()).toEqual(["c1"]);
    vi.spyOn(storage, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(() => saveActivityRecord("c2", record(0))).not.toThrow();
  });

  it("keeps only records of the shape it writes; a conversation with others still loads", () => {
    const good = record(1, "Second");
    const stored = [
      { ordinal: 0, answerKey: "first", activity: [] },
      { ordinal: 2, answerKey: "third", activity: [], turn: { startedAt: "1", endedAt: 2 } },
      { ordinal: 3, answerKey: 7, activity: [], turn: { startedAt: 1, endedAt: 2 } },
      { ordinal: 4, answerKey: "fifth", activity: "x", turn: { startedAt: 1, endedAt: 2 } },
      { ordinal: 5, answerKey: "sixth", activity: [], turn: null },
      { ordinal: 1.5, answerKey: "x", activity: [], turn: { startedAt: 1, endedAt: 2 } },
      null,
      "text",
      { ...good, activity: [...good.activity, null, "junk"], todos: "none", turn: { ...good.turn, stopped: "yes" } },
    ];
    storage.setItem(ACTIVITY_KEY_PREFIX + "c1", JSON.stringify(stored));
    expect(readActivityRecords("c1")).toEqual([{ ...good, turn: { startedAt: 10, endedAt: 20 } }]);
    const answers: RecordedMessage[] = ["First", "Second", "Third", "Fourth", "Fifth", "Sixth"].map((content) => ({ role: "assistant", content }));
    const out = restoreActivity("c1", answers);
    expect(out.map((m) => m.turn)).toEqual([undefined, { startedAt: 10, endedAt: 20, stopped: false }, undefined, undefined, undefined, undefined]);
    saveActivityRecord("c1", record(2, "Third"));
    expect(readActivityRecords("c1").map((r) => r.ordinal)).toEqual([1, 2]);
  });

  it("forgetting removes the list and the index entry", () => {
    saveActivityRecord("c1", record(0));
    saveActivityRecord("c2", record(0));
    forgetActivity("c1");
    expect(storage.getItem(ACTIVITY_KEY_PREFIX + "c1")).toBeNull();
    expect(index()).toEqual(["c2"]);
  });
});

describe("restoring records onto loaded answers", () => {
  it.each([
    ["the same answer", "Done: 3 files changed.", true],
    ["the same letters and digits, other punctuation and case", "DONE 3 files — changed", true],
    ["an edited answer", "Done: 4 files changed.", false],
  ])("%s", (_what, text, restored) => {
    saveActivityRecord("c1", record(1, "Done: 3 files changed."));
    const messages: RecordedMessage[] = [
      { role: "assistant", content: "first" },
      { role: "user", content: "go" },
      { role: "assistant", content: text },
    ];
    const out = restoreActivity("c1", messages);
    expect(out[2].turn !== undefined).toBe(restored);
    if (!restored) expect(out).toBe(messages);
  });

  it("keys letters of any script and keeps the first 60", () => {
    expect(answerKey("Готово, ÉTÉ 2026!")).toBe("готовоété2026");
    expect(answerKey("a".repeat(70))).toHaveLength(60);
  });

  it("a failed turn comes back failed, and a done one without the mark", () => {
    saveActivityRecord("c1", { ...record(0, "The model failed."), turn: { startedAt: 1, endedAt: 2, failed: true } });
    saveActivityRecord("c1", record(1, "Fine."));
    const messages: RecordedMessage[] = [
      { role: "assistant", content: "The model failed." },
      { role: "assistant", content: "Fine." },
    ];
    const out = restoreActivity("c1", messages);
    expect(out.map((m) => m.turn)).toEqual([
      { startedAt: 1, endedAt: 2, stopped: false, failed: true },
      { startedAt: 10, endedAt: 20, stopped: false },
    ]);
  });

  it("an answer that already has a turn keeps its own", () => {
    saveActivityRecord("c1", record(0, "x"));
    const own = { startedAt: 1, endedAt: 2, stopped: true };
    const out = restoreActivity("c1", [{ role: "assistant", content: "x", turn: own }]);
    expect(out[0].turn).toBe(own);
  });
});

describe("the record a finished run leaves", () => {
  it("is saved under the conversation with the answer's ordinal, key, to-dos and timing", async () => {
    let now = 1_000;
    const saved: [string, ActivityRecord][] = [];
    const fake = fakeTurnDriver({
      messages: [{ role: "assistant", content: "Earlier answer" }],
      overrides: { now: () => now, saveActivityRecord: (id, r) => saved.push([id, r]) },
    });
    const chatId = fake.driver.getState().activeChatId;
    fake.driver.setComposer("hello");
    fake.driver.submitComposer();
    await fake.flush();
    fake.sent[0].params.handlers?.onTodos?.([{ text: "step", status: "done" }]);
    fake.sent[0].params.handlers?.onToken?.("All done.");
    now = 4_000;
    fake.sent[0].finish();
    await fake.flush();
    expect(saved).toHaveLength(1);
    const [id, r] = saved[0];
    expect(id).toBe(chatId);
    expect(r).toMatchObject({
      ordinal: 1,
      answerKey: "alldone",
      todos: [{ text: "step", status: "done" }],
      turn: { startedAt: 1_000, endedAt: 4_000, stopped: false },
    });
  });

  it.each([
    ["a question block", "Let me check the plaza.\nBefore I go on I need to know:\n1. Which city?"],
    ["both markers, Spanish first", "A Before I go on I need to know: B Antes de seguir necesito saber: C"],
    ["no question block", "Plain answer."],
  ])("comes back onto the answer loaded from history that asked questions (%s)", async (_what, text) => {
    const questions = [{ question: "Which city?", options: [{ label: "Lyon" }, { label: "Oslo" }], multiSelect: false }];
    const fake = fakeTurnDriver({ overrides: { saveActivityRecord } });
    const chatId = fake.driver.getState().activeChatId;
    await fake.type("Build a plaza");
    fake.sent[0].params.handlers?.onToken?.(text);
    fake.sent[0].params.handlers?.onQuestions?.(questions);
    fake.sent[0].finish();
    await fake.flush();
    expect(readActivityRecords(chatId)).toHaveLength(1);
    const [, answer] = mapHistoryItems(chatId, [
      { role: "user", content: "Build a plaza" },
      { role: "assistant", content: text, attachments: [{ kind: "questions", questions: [{ question: "Which city?", options: ["Lyon", "Oslo"] }] }] },
    ]);
    expect(answer.questions).toHaveLength(1);
    expect(answer.turn).toBeDefined();
  });
});
