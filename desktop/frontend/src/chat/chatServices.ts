// What the chat screen needs from the parts of the chat that run turns and voice.
// The defaults say plainly that those parts are not in this build.

import type { ActivityEntry } from "../agent/activity";
import { getAccessToken, type GetAccessToken } from "../account/session";

export const CHAT_NOT_AVAILABLE = "chat turns are not available in this build";
export const VOICE_NOT_AVAILABLE = "voice is not available in this build";

export interface ToolSwitches {
  web: boolean;
  reasoning: boolean;
  image: boolean;
  social: boolean;
  travel: boolean;
  task: boolean;
  map: boolean;
}

export interface TurnRequest {
  chatId: string;
  text: string;
  tools: ToolSwitches;
  accessToken: string | null;
}

/** How a running turn reports back to the screen. Calls after `end` are ignored. */
export interface TurnSink {
  setActivity(entries: ActivityEntry[]): void;
  setStatus(text: string | null): void;
  answerText(piece: string): void;
  setWaiting(waiting: boolean): void;
  setPermissionRequest(request: unknown | null): void;
  nameChat(title: string): void;
  end(outcome?: { failed?: boolean; retryText?: string }): void;
}

export interface ChatServices {
  getAccessToken: GetAccessToken;
  /** Starts a turn; false when none started. */
  startTurn(request: TurnRequest, sink: TurnSink): boolean;
  /** Detaches or aborts the running turn. */
  abortTurn(): void;
  loadMessages(chatId: string): Promise<ChatMessage[]>;
  startVoice(): Promise<void>;
  stopVoice(): void;
}

export interface ChatMessage {
  role: "user" | "assistant";
  content: string;
  retryText?: string;
  taskCard?: import("../account/taskApproval").TaskCard | null;
}

export interface ConversationSummary {
  id: string;
  title: string;
  preview: string;
}

export const defaultChatServices: ChatServices = {
  getAccessToken,
  startTurn: () => false,
  abortTurn: () => {},
  loadMessages: async () => [],
  startVoice: async () => {
    throw new Error(VOICE_NOT_AVAILABLE);
  },
  stopVoice: () => {},
};
