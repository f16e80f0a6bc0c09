// The driver the turn tests run: every service answer scripted, every send, post and notice recorded,
// and each stream left open until the test ends it.
import { vi } from "vitest";
import { type AccessTokenResult } from "../account/session";
import { en } from "../i18n/tables";
import type { LocaleStrings } from "../i18n/types";
import { type PostToolResultParams, type SendChatMessageParams } from "../conversation/chatApi";
import { type ChatStreamHandlers } from "../service/chatTypes";
import type { ComposerFile } from "../conversation/attachments/composerFile";
import type { ConversationSummary as HistoryItem } from "../conversation/records/historyRequests";
import { runClientActionsWith, TurnDriver, type TurnDriverDeps } from "../conversation/turnDriver";
import { deferred, type Deferred } from "./deferred";

export const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(0);
  else await new Promise((r) => setTimeout(r, 0));
};

export interface Sent {
  params: SendChatMessageParams;
  handlers: ChatStreamHandlers;
  done: Deferred<string>;
}

export interface Harness {
  driver: TurnDriver;
  deps: TurnDriverDeps;
  sent: Sent[];
  posts: PostToolResultParams[];
  notices: string[];
  tokens: AccessTokenResult[];
  history: HistoryItem[];
}

export function harness(overrides: Partial<TurnDriverDeps> = {}, strings: LocaleStrings = en): Harness {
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

export async function typeAndSend(h: Harness, text: string) {
  h.driver.setComposer(text);
  h.driver.submitComposer();
  await flush();
}

export const lastMessage = (h: Harness) => h.driver.getState().messages.at(-1);
export const named = (name: string): ComposerFile => ({ name, type: "text/plain", file: new Blob([name]) });
