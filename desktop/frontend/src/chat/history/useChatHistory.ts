// The conversation history as the chat screen's sidebar reads it: the list, the shown conversation,
// the first-load flag and the operations on them. The list lives in the session core (read with its
// token), the shown conversation in the turn runs.
import { useCallback } from "react";
import { useChatCores, useRun, useSession } from "../chatHooks";
import { deleteConversationFromScreen, type DeleteConversationDeps } from "../../conversation/history/deleteConversation";
import type { ConversationSummary } from "../../conversation/records/historyRequests";
import { historyFirstLoading } from "../../conversation/turn/sessionCore";

/** What the screen does in a delete: its workspace step, its toast and its new chat. */
export type DeleteFromScreen = Pick<DeleteConversationDeps, "forgetWorkspace" | "notifyFailure" | "startNewChat">;

export interface ChatHistoryView {
  conversations: ConversationSummary[];
  activeId: string;
  /** Only the first read since the sign-in: later ones replace the list in place. */
  isLoading: boolean;
  refresh(): Promise<void>;
  selectConversation(id: string): Promise<void>;
  createNew(): string;
  deleteConversationById(id: string, screen: DeleteFromScreen): Promise<boolean>;
}

export function useChatHistory(): ChatHistoryView {
  const { session, runs } = useChatCores();
  const conversations = useSession((s) => s.conversations);
  const isLoading = useSession(historyFirstLoading);
  const activeId = useRun((s) => s.activeChatId);
  const refresh = useCallback(() => session.refreshHistory(), [session]);
  const selectConversation = useCallback((id: string) => runs.conversations.openConversation(id), [runs]);
  const createNew = useCallback(() => {
    runs.conversations.startNewChat();
    return runs.getState().activeChatId;
  }, [runs]);
  const deleteConversationById = useCallback(
    (id: string, screen: DeleteFromScreen) => deleteConversationFromScreen(id, { session, runs, ...screen }),
    [session, runs],
  );
  return { conversations, activeId, isLoading, refresh, selectConversation, createNew, deleteConversationById };
}
