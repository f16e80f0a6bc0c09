// What the chat protocol borrows from other parts of the program: the computer's context and the
// MCP tool-list sync. The sync belongs to the integrations; until they register it, turns go
// out without one.
import type { ClientContext, McpSyncResult } from "./chatTypes";
import { getClientContext } from "./clientContext";

export interface McpSyncOutcome {
  skipped: boolean;
  results: McpSyncResult[];
}

export interface ChatProtocolDeps {
  getClientContext: () => Promise<ClientContext>;
  syncMcpToolsForSession: ((sessionId: string, message: string, accessToken: string) => Promise<McpSyncOutcome | null>) | null;
  /** Re-sends changed tool lists under the session whose tool result is about to be posted; null when none changed. */
  resyncChangedCatalogs: ((accessToken: string, sessionId: string) => Promise<void> | null) | null;
}

const DEFAULTS: ChatProtocolDeps = { getClientContext, syncMcpToolsForSession: null, resyncChangedCatalogs: null };

let current: ChatProtocolDeps = { ...DEFAULTS };

export function chatDeps(): ChatProtocolDeps {
  return current;
}

export function configureChatProtocol(deps: Partial<ChatProtocolDeps>): void {
  current = { ...current, ...deps };
}

export function resetChatProtocol(): void {
  current = { ...DEFAULTS };
}
