// The screen's side of the client-action loop as tests give it: no voice, no workspace, paths compared
// as on Linux, English texts, and the undo offers dropped unless a test watches them.
import type { ActionLoopDeps } from "../agent/actionLoop";
import { postToolResult, sendChatMessage } from "../conversation/chatApi";
import type { TurnDriverDeps } from "../conversation/turnDriver";
import type { PermissionMode } from "../agent/permissions";
import { en } from "../i18n/tables";

export function loopDeps(mode: PermissionMode, overrides: Partial<ActionLoopDeps> = {}): ActionLoopDeps {
  return {
    mode: () => mode,
    voiceActive: () => false,
    workspaceRoot: () => null,
    foldCase: async () => false,
    strings: () => en,
    lang: () => "en",
    offerUndo: () => {},
    ...overrides,
  };
}

/** A screen's driver deps whose turns and result posts go through the chat protocol (over the test's fetch) to `loop`. */
export function protocolTurnDeps(loop: TurnDriverDeps["runClientActions"], overrides: Partial<TurnDriverDeps> = {}): TurnDriverDeps {
  return {
    getAccessToken: async () => ({ token: "tok", status: "ok" }),
    sendChatMessage,
    postToolResult,
    cancelToolResult: async () => {},
    closeChatTask: async () => {},
    listConversations: async () => [],
    loadMessages: async () => [],
    parseAttachments: async () => ({ text: "", images: [] }),
    notify: () => {},
    strings: () => en,
    accountEmail: () => "ana@example.test",
    newId: () => "chat-1",
    runClientActions: loop,
    ...overrides,
  } as unknown as TurnDriverDeps;
}

/** A driver's deps for tests that use only its stores and hooks: it never sends a turn. */
export const storeOnlyDriverDeps = {
  getAccessToken: async () => ({ token: "tok", status: "ok" }),
  listConversations: async () => [],
  strings: () => ({}),
  accountEmail: () => "",
  newId: () => "chat-1",
} as unknown as TurnDriverDeps;
