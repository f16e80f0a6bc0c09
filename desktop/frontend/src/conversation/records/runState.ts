// The state of the turn runs: the shown conversation and its messages, the running turn, and the
// stage's picture. One store holds it, so a change that touches several parts (another conversation
// opens and the stage empties) reaches the screen as one change; the conversations and the stage are
// cores of their own that write their parts of it.

import type { BackgroundTask } from "../../account/backgroundAgents";
import type { AgentTodo, ChatQuestion, Followups } from "../../service/chatTypes";
import type { ActivityEntry } from "../../shell/activityEntry";

export interface MessageAttachment {
  kind: string;
  id: string;
  title?: string;
  [key: string]: unknown;
}

export interface ChatMessage {
  role: "user" | "assistant";
  content: string;
  attachments?: MessageAttachment[];
  followups?: Followups;
  questions?: ChatQuestion[];
  taskCard?: BackgroundTask | null;
  retryText?: string;
  activity?: ActivityEntry[];
  todos?: AgentTodo[];
  turn?: { startedAt: number; endedAt: number; stopped: boolean; failed?: boolean };
}

export interface ImageViewerState {
  imageId: string;
  title: string;
  attach: boolean;
}

export interface RunState {
  busy: boolean;
  runChatId: string | null;
  activeChatId: string;
  messages: ChatMessage[];
  statusText: string | null;
  todos: AgentTodo[];
  activity: ActivityEntry[];
  pollWaiting: boolean;
  pendingPermission: unknown | null;
  turnStartedAt: number | null;
  viewer: ImageViewerState | null;
}

export interface StoredResult {
  actionId: string;
  result?: unknown;
  error?: string;
}

/** The run state's store as the cores beside the turn runs read and change it. */
export interface RunStateAccess {
  getState(): RunState;
  set(patch: Partial<RunState>): void;
}

export function newUuid(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `chat-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

/** The message an error carries, when it carries one that is not empty. */
export function errorMessage(err: unknown): string | null {
  if (err instanceof Error) return err.message || null;
  if (err && typeof err === "object" && typeof (err as { message?: unknown }).message === "string") {
    return (err as { message: string }).message || null;
  }
  return null;
}
