// What the chat screen runs its turns with: the real service clients by default; tests give the
// parts they want to watch.
import { agentActionLoop, agentSession, agentTurnWorkspace } from "../agent/agentSession";
import type { AccountDeps } from "../account/accountCore";
import type { PhotoMedia, PhotoUpload } from "../account/avatarPicker";
import type { UpdateDeps } from "../update/updateCore";
import { readCachedProfile } from "../account/profile";
import { getBackgroundModel } from "../account/taskAgent";
import { getUsageRecord } from "../account/usageRecord";
import { getAccessToken } from "../account/session";
import { attachmentsForSend } from "../conversation/attachments/pendingAttachments";
import { agentSettings } from "../conversation/settings/agentSettings";
import { cancelToolResult, closeChatTask, postToolResult, sendChatMessage } from "../conversation/chatApi";
import { directTurnChoice, runDirectTurn } from "../conversation/direct/directTurn";
import { windowAgentClient } from "../account/backgroundAgents";
import { requireServiceBaseUrl } from "../service/serviceUrl";
import { fetchImageAttachment, generateImage } from "../conversation/turnClients";
import { saveActivityRecord } from "../conversation/records/activityRecords";
import { sessionActiveConversation } from "../conversation/history/activeConversation";
import { mapHistoryItems } from "../conversation/records/historyMapping";
import { deleteConversation, listConversations, loadConversationItems } from "../conversation/records/historyRequests";
import type { ChatMessage, TurnDriver, TurnDriverDeps } from "../conversation/turnDriver";
import type { VoiceDeps } from "../conversation/voice/voiceSession";

export type { ChatMessage, ToolSwitches } from "../conversation/turnDriver";

export type { ConversationSummary } from "../conversation/records/historyRequests";

export interface ChatServices extends Partial<TurnDriverDeps> {
  /** The sign-in operations of the account screens (the real sign-in module when absent). */
  account?: AccountDeps;
  /** Called once with the screen's driver, for tools that watch its turns. */
  attach?(driver: TurnDriver): void;
  /** Replaces the voice session in tests that only watch that voice was asked for. */
  startVoice?(): Promise<void>;
  stopVoice?(): void;
  /** The update service's checks and installs (the shell's when absent). */
  updates?: UpdateDeps;
  /** The profile photo's upload and picture handling in the account hub. */
  photo?: { upload?: PhotoUpload; media?: PhotoMedia };
  /** The microphone, player and speech requests of the voice session (the page's own when absent). */
  voice?: Partial<VoiceDeps>;
}

export const defaultTurnDeps: Omit<TurnDriverDeps, "notify" | "strings"> = {
  getAccessToken,
  sendChatMessage,
  postToolResult,
  cancelToolResult,
  closeChatTask,
  generateImage,
  fetchImageAttachment,
  createBackgroundAgentClient: (token) => windowAgentClient(requireServiceBaseUrl(), () => token),
  listConversations,
  deleteConversation,
  loadMessages: async (token, id): Promise<ChatMessage[]> => (token ? mapHistoryItems(id, await loadConversationItems(token, id)) : []),
  saveActivityRecord,
  activeConversation: sessionActiveConversation(),
  parseAttachments: attachmentsForSend,
  runClientActions: agentActionLoop,
  workspaceFor: agentTurnWorkspace,
  onTurnStart: () => agentSession.startTurn(),
  onNewChat: () => agentSession.startTurn(),
  accountEmail: () => readCachedProfile()?.email ?? "",
  directTurn: directTurnChoice,
  streamDirectAnswer: runDirectTurn,
  settings: agentSettings,
  usageRecord: getUsageRecord,
  backgroundModel: getBackgroundModel,
};

export const defaultChatServices: ChatServices = {};
