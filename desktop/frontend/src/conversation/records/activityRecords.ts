// What the agent did during each answer, kept per conversation in local storage, so that a
// conversation reopened from the service's history shows it again under the right answers. Storage
// that cannot be read or written counts as empty and is never reported.
import type { ActivityEntry } from "../../agent/activity";
import { stripQuestionPreamble } from "../cards/questionAnswers";
import type { AgentTodo } from "../../service/chatTypes";

export const ACTIVITY_KEY_PREFIX = "corvantis.activity.";
export const ACTIVITY_INDEX_KEY = "corvantis.activity.index";
export const MAX_RECORDS_PER_CONVERSATION = 60;
export const MAX_CONVERSATIONS = 100;
export const DETAIL_CHARS = 4_000;
export const SUB_CHARS = 300;
const ANSWER_KEY_CHARS = 60;

export interface TurnTiming {
  startedAt: number;
  endedAt: number;
  stopped?: boolean;
  failed?: boolean;
}

export interface ActivityRecord {
  ordinal: number;
  answerKey: string;
  activity: ActivityEntry[];
  todos?: AgentTodo[];
  turn: TurnTiming;
}

/** The message fields a record is made from and given back to. */
export interface RecordedMessage {
  role: "user" | "assistant";
  content: string;
  activity?: ActivityEntry[];
  todos?: AgentTodo[];
  turn?: { startedAt: number; endedAt: number; stopped: boolean; failed?: boolean };
  /** Present on an answer loaded from history when its text was already cut before its questions. */
  questions?: readonly unknown[];
}

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function readList<T>(key: string): T[] {
  try {
    const text = storage()?.getItem(key);
    if (!text) return [];
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? (value as T[]) : [];
  } catch {
    return [];
  }
}

function write(key: string, value: unknown): void {
  try {
    storage()?.setItem(key, JSON.stringify(value));
  } catch {
    // A full or refused storage loses the record, never the answer.
  }
}

function remove(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // As above.
  }
}

/**
 * The key of an answer as the service stores it: a history answer that asked questions comes back
 * cut before its question block, so the key is always taken from the cut text (cut once).
 */
function keyOfMessage(m: RecordedMessage, alreadyCut: boolean): string {
  return answerKey(alreadyCut ? m.content : stripQuestionPreamble(m.content));
}

/** The answer's letters and digits (any script) in lower case, its first 60. */
export function answerKey(text: string): string {
  return Array.from(text.toLowerCase().replace(/[^\p{L}\p{N}]/gu, ""))
    .slice(0, ANSWER_KEY_CHARS)
    .join("");
}

function cut(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length <= max ? text : chars.slice(0, max).join("") + "…";
}

function trimmedEntry(entry: ActivityEntry): ActivityEntry {
  const out = { ...entry };
  if (typeof out.detail === "string") out.detail = cut(out.detail, DETAIL_CHARS);
  if (typeof out.sub === "string") out.sub = cut(out.sub, SUB_CHARS);
  return out;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/**
 * A stored record as this build writes it, or null. Storage is shared with older builds and open
 * to anyone with the web view's tools, so a record of another shape is skipped, never trusted.
 */
function wellFormed(raw: unknown): ActivityRecord | null {
  if (!isObject(raw)) return null;
  const { ordinal, answerKey, activity, todos, turn } = raw;
  if (!isFiniteNumber(ordinal) || !Number.isInteger(ordinal) || ordinal < 0) return null;
  if (typeof answerKey !== "string" || !Array.isArray(activity) || !isObject(turn)) return null;
  if (!isFiniteNumber(turn.startedAt) || !isFiniteNumber(turn.endedAt)) return null;
  return {
    ordinal,
    answerKey,
    activity: activity.filter(isObject) as unknown as ActivityEntry[],
    ...(Array.isArray(todos) && todos.length ? { todos: todos.filter(isObject) as unknown as AgentTodo[] } : {}),
    turn: {
      startedAt: turn.startedAt,
      endedAt: turn.endedAt,
      ...(turn.stopped === true ? { stopped: true } : {}),
      ...(turn.failed === true ? { failed: true } : {}),
    },
  };
}

export function readActivityRecords(conversationId: string): ActivityRecord[] {
  return readList<unknown>(ACTIVITY_KEY_PREFIX + conversationId).flatMap((raw) => wellFormed(raw) ?? []);
}

export function saveActivityRecord(conversationId: string, record: ActivityRecord): void {
  if (!conversationId) return;
  const kept: ActivityRecord = {
    ordinal: record.ordinal,
    answerKey: record.answerKey,
    activity: record.activity.map(trimmedEntry),
    ...(record.todos && record.todos.length ? { todos: record.todos } : {}),
    turn: {
      startedAt: record.turn.startedAt,
      endedAt: record.turn.endedAt,
      ...(record.turn.stopped ? { stopped: true } : {}),
      ...(record.turn.failed ? { failed: true } : {}),
    },
  };
  const list = readActivityRecords(conversationId).filter((r) => r.ordinal !== record.ordinal);
  list.push(kept);
  list.sort((a, b) => a.ordinal - b.ordinal);
  write(ACTIVITY_KEY_PREFIX + conversationId, list.slice(-MAX_RECORDS_PER_CONVERSATION));
  const index = [conversationId, ...readList<unknown>(ACTIVITY_INDEX_KEY).filter((id): id is string => typeof id === "string" && id !== conversationId)];
  for (const dropped of index.slice(MAX_CONVERSATIONS)) remove(ACTIVITY_KEY_PREFIX + dropped);
  write(ACTIVITY_INDEX_KEY, index.slice(0, MAX_CONVERSATIONS));
}

export function forgetActivity(conversationId: string): void {
  remove(ACTIVITY_KEY_PREFIX + conversationId);
  const index = readList<unknown>(ACTIVITY_INDEX_KEY);
  if (index.includes(conversationId))
    write(
      ACTIVITY_INDEX_KEY,
      index.filter((id) => id !== conversationId),
    );
}

/** The record of the last answer of `messages`, once its run has ended; null when it is no answer. */
export function recordOfLastAnswer(messages: readonly RecordedMessage[]): ActivityRecord | null {
  const last = messages[messages.length - 1];
  if (!last || last.role !== "assistant" || !last.turn) return null;
  const ordinal = messages.filter((m) => m.role === "assistant").length - 1;
  return {
    ordinal,
    answerKey: keyOfMessage(last, false),
    activity: last.activity ?? [],
    ...(last.todos && last.todos.length ? { todos: last.todos } : {}),
    turn: last.turn,
  };
}

/** Gives each answer loaded from history the record kept for it; the same list when none matched. */
export function restoreActivity<M extends RecordedMessage>(conversationId: string, messages: M[]): M[] {
  const records = readActivityRecords(conversationId);
  if (records.length === 0) return messages;
  const byOrdinal = new Map(records.map((r) => [r.ordinal, r]));
  let ordinal = 0;
  let changed = false;
  const out = messages.map((m) => {
    if (m.role !== "assistant") return m;
    const record = byOrdinal.get(ordinal++);
    if (m.turn || !record || record.answerKey !== keyOfMessage(m, (m.questions?.length ?? 0) > 0)) return m;
    changed = true;
    const turn = {
      startedAt: record.turn.startedAt,
      endedAt: record.turn.endedAt,
      stopped: record.turn.stopped === true,
      ...(record.turn.failed === true ? { failed: true } : {}),
    };
    return { ...m, activity: record.activity, ...(record.todos && record.todos.length ? { todos: record.todos } : {}), turn };
  });
  return changed ? out : messages;
}
