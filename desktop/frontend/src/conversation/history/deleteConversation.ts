// Deleting a conversation from the screen. Nothing kept on this computer about it (its cached
// messages and stored results, workspace binding and change log, activity records) goes before the
// service has confirmed the delete, so a refused delete brings back the whole conversation, not a
// part of it.
import type { SessionCore } from "../turn/sessionCore";
import type { TurnRuns } from "../turn/turnRuns";
import { forgetActivity } from "../records/activityRecords";

export interface DeleteConversationDeps {
  session: SessionCore;
  runs: TurnRuns;
  /** Removes the conversation's workspace binding and change log. */
  forgetWorkspace(chatId: string): void;
  /** The refusal's toast ("Could not delete conversation."). */
  notifyFailure(): void;
  /** The screen's new chat (it also ends a voice session and closes the mode panels). */
  startNewChat(): void;
}

/** Resolves to whether the conversation is gone. */
export async function deleteConversationFromScreen(chatId: string, deps: DeleteConversationDeps): Promise<boolean> {
  const { session, runs } = deps;
  // Signed out there is no list to delete from, and nothing is dropped.
  if (!session.token) return false;
  // A run left going would write to a conversation on its way out.
  runs.conversations.stopRunOf(chatId);
  const gone = () => {
    runs.conversations.forgetConversation(chatId);
    deps.forgetWorkspace(chatId);
    forgetActivity(chatId);
    if (runs.getState().activeChatId === chatId) deps.startNewChat();
    return true;
  };
  // Never saved by the service: there is nothing to ask it.
  if (!session.isListed(chatId)) return gone();
  try {
    await session.deleteConversationById(chatId);
  } catch {
    deps.notifyFailure();
    return false;
  }
  return gone();
}
