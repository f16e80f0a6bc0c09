// The service's conversation history: the list, one conversation's messages and deleting one. Every
// id goes into the path percent-encoded, so an id holding "/" or "?" names that conversation and no
// other address.
import { requireServiceBaseUrl, serviceBaseUrl } from "../../service/serviceUrl";

export const HISTORY_LIST_LIMIT = 30;
export const HISTORY_MESSAGE_LIMIT = 200;

/** One entry of the history list. */
export interface ConversationSummary {
  id: string;
  title: string;
  preview: string;
  updatedAt: number;
  createdAt?: number;
  messageCount?: number;
}

/** One stored message as the service gives it; the mapping makes the screen's message of it. */
export interface HistoryItemRaw {
  role?: unknown;
  content?: unknown;
  attachments?: unknown;
}

/** A refused history request; its text names the request and the status ("delete HTTP 503"). */
export class HistoryRequestError extends Error {
  readonly status: number;
  constructor(what: string, status: number) {
    super(`${what} HTTP ${status}`);
    this.name = "HistoryRequestError";
    this.status = status;
  }
}

function headers(token: string): Record<string, string> {
  return { accept: "application/json", authorization: `Bearer ${token}` };
}

function conversationPath(id: string): string {
  return `${requireServiceBaseUrl()}/api/norwenthal/conversations/${encodeURIComponent(id)}`;
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

export function toSummary(raw: unknown): ConversationSummary | null {
  if (raw === null || typeof raw !== "object" || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const summary: ConversationSummary = {
    id: typeof r.conversation_id === "string" ? r.conversation_id : "",
    title: typeof r.title === "string" && r.title ? r.title : "Untitled",
    preview: typeof r.preview === "string" ? r.preview : "",
    updatedAt: finiteOr(r.updated_at, 0),
  };
  if (typeof r.created_at === "number" && Number.isFinite(r.created_at)) summary.createdAt = r.created_at;
  if (typeof r.message_count === "number" && Number.isFinite(r.message_count)) summary.messageCount = r.message_count;
  return summary;
}

// Without a usable service address there is no history to read: the list and messages are empty,
// and only a delete, which the user asked for, reports it.
export async function listConversations(token: string): Promise<ConversationSummary[]> {
  if (!serviceBaseUrl()) return [];
  const response = await fetch(`${requireServiceBaseUrl()}/api/norwenthal/conversations?limit=${HISTORY_LIST_LIMIT}`, { headers: headers(token) });
  if (!response.ok) throw new HistoryRequestError("conversations", response.status);
  const body = (await response.json()) as { items?: unknown };
  const items = Array.isArray(body?.items) ? body.items : [];
  return items.map(toSummary).filter((s): s is ConversationSummary => s !== null);
}

export async function loadConversationItems(token: string, id: string): Promise<HistoryItemRaw[]> {
  if (!serviceBaseUrl()) return [];
  const response = await fetch(`${conversationPath(id)}/messages?limit=${HISTORY_MESSAGE_LIMIT}`, { headers: headers(token) });
  if (!response.ok) throw new HistoryRequestError("messages", response.status);
  const body = (await response.json()) as { items?: unknown };
  const items = Array.isArray(body?.items) ? body.items : [];
  return items.filter((m): m is HistoryItemRaw => m !== null && typeof m === "object" && !Array.isArray(m));
}

export async function deleteConversation(token: string, id: string): Promise<void> {
  const response = await fetch(conversationPath(id), { method: "DELETE", headers: headers(token) });
  if (!response.ok) throw new HistoryRequestError("delete", response.status);
}
