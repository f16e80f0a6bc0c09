// A stored conversation as the screen's messages: the cleaned text, the attachments worth keeping,
// the task card of a task handed over, the question record of an answer that asked, and the agent's
// activity records kept on this computer.
import { cleanAnswerText } from "../../service/answerText";
import { chatEn, chatEs } from "../../i18n/areas/chat";
import { stripQuestionPreamble } from "../cards/questionAnswers";
import { parseQuestions } from "../../service/streamNormalize";
import type { ChatMessage, MessageAttachment } from "./runState";
import { restoreActivity } from "./activityRecords";
import type { HistoryItemRaw } from "./historyRequests";

const MAP_FIELDS = ["view_state", "markers", "route"] as const;

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function nonEmptyText(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function keptAttachment(raw: Record<string, unknown>): MessageAttachment | null {
  const kind = nonEmptyText(raw.kind);
  const id = nonEmptyText(raw.id);
  if (!kind || kind === "questions" || !id) return null;
  const out: MessageAttachment = { kind, id } as MessageAttachment;
  const title = nonEmptyText(raw.title);
  if (title) out.title = title;
  if (kind === "map") {
    for (const field of MAP_FIELDS) if (raw[field] !== undefined) out[field] = raw[field];
    const brief = nonEmptyText(raw.brief).trim();
    if (brief) out.brief = brief;
  }
  return out;
}

export function mapHistoryItem(item: HistoryItemRaw): ChatMessage {
  const role = item.role === "user" ? "user" : "assistant";
  const raws = Array.isArray(item.attachments) ? item.attachments.filter(isRecord) : [];
  let content = cleanAnswerText(item.content);
  const message: ChatMessage = { role, content };
  const attachments = raws.map(keptAttachment).filter((a): a is MessageAttachment => a !== null);
  if (attachments.length) message.attachments = attachments;
  const task = attachments.find((a) => a.kind === "task");
  if (task) message.taskCard = { id: task.id, status: "queued", result: "" };
  if (role === "assistant") {
    const asking = raws.find((a) => a.kind === "questions");
    const asked = asking ? parseQuestions({ questions: asking.questions }) : null;
    if (asked) {
      message.questions = asked.questions;
      content = stripQuestionPreamble(content);
      message.content = content;
    }
  }
  return message;
}

export function mapHistoryItems(conversationId: string, items: readonly HistoryItemRaw[]): ChatMessage[] {
  return restoreActivity(conversationId, items.map(mapHistoryItem));
}

// An image turn's answer is stored with the words of the language that made it (or none); the page
// shows its own, as it does while the turn runs.
const IMAGE_READY_TEXTS = new Set([chatEn.imageGenReady, chatEs.imageGenReady, ""]);

function isImageAnswer(m: ChatMessage): boolean {
  return m.role === "assistant" && m.attachments?.length === 1 && m.attachments[0].kind === "image" && IMAGE_READY_TEXTS.has(m.content.trim());
}

/** Loaded messages with each image turn's answer in the page's own words. */
export function withImageReadyText(messages: ChatMessage[], imageReady: string): ChatMessage[] {
  return messages.map((m) => (isImageAnswer(m) ? { ...m, content: imageReady } : m));
}
