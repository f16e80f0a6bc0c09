// The sidebar beside the chat: the "Chats" / "Code" switch over the recent conversations or the
// projects, in the frame with the rail and the account. The lists show only while signed in.
import { useCallback, useMemo, useState, useSyncExternalStore } from "react";
import { getChatWorkspace, listRecentWorkspaces } from "../../agent/workspace";
import type { WorkspaceFlows } from "../../agent/workspaceFlows";
import { CONVERSATION_TEXTS } from "../../i18n/areas/conversations";
import { useToast } from "../../look/toast/ToastProvider";
import { useRun, useSession } from "../chatHooks";
import { useChatHistory } from "../history/useChatHistory";
import { ChatList } from "../sidebar/ChatList";
import { ProjectsIntro } from "../sidebar/ProjectsIntro";
import "../sidebar/sidebar.css";
import { ProjectsList } from "./ChatProjects";
import type { ScreenProps } from "../../screens/screen";
import { SidebarFrame } from "./SidebarFrame";

type Mode = "chats" | "code";

export interface ChatSidebarProps extends Pick<ScreenProps, "t" | "startNewChat" | "openChat"> {
  flows: WorkspaceFlows;
  foldCase?: boolean;
}

export function ChatSidebar({ t, startNewChat, openChat, flows, foldCase = false }: ChatSidebarProps) {
  const signedIn = useSession((s) => s.token !== null);
  const [rail, setRail] = useState(false);
  return (
    <SidebarFrame t={t} rail={rail}>
      {signedIn && (
        <SidebarLists
          t={t}
          startNewChat={startNewChat}
          openChat={openChat}
          flows={flows}
          foldCase={foldCase}
          rail={rail}
          onToggleRail={() => setRail((r) => !r)}
        />
      )}
    </SidebarFrame>
  );
}

interface SidebarListsProps extends Pick<ScreenProps, "t" | "startNewChat" | "openChat"> {
  flows: WorkspaceFlows;
  foldCase: boolean;
  rail: boolean;
  onToggleRail(): void;
}

function SidebarLists({ t, startNewChat, openChat, flows, foldCase, rail, onToggleRail }: SidebarListsProps) {
  const texts = CONVERSATION_TEXTS[t.code].sidebar;
  const history = useChatHistory();
  const { showToast } = useToast();
  const workingId = useRun((s) => (s.busy ? s.runChatId : null));
  const view = useSyncExternalStore(flows.subscribe, flows.getState);
  const [mode, setMode] = useState<Mode>("chats");
  // The rail shows the chats.
  const shownMode: Mode = rail ? "chats" : mode;
  // Project names beside the chats bound to a folder; read again when a flow changed the bindings.
  const { listVersion } = view;
  const projectNames = useMemo(() => {
    void listVersion;
    const names: Record<string, string> = {};
    for (const c of history.conversations) {
      const workspace = getChatWorkspace(c.id);
      if (workspace) names[c.id] = workspace.name;
    }
    return names;
  }, [history.conversations, listVersion]);
  const recent = useMemo(() => (void listVersion, listRecentWorkspaces()), [listVersion]);
  const { deleteConversationById } = history;
  const onDelete = useCallback(
    (id: string) =>
      void deleteConversationById(id, {
        forgetWorkspace: (chatId) => flows.chatDeleted(chatId),
        notifyFailure: () => showToast(texts.deleteFailed, "error"),
        startNewChat,
      }),
    [deleteConversationById, flows, showToast, texts.deleteFailed, startNewChat],
  );
  return (
    <>
      {!rail && (
        <div className="sidebar-modes" role="tablist">
          {(["chats", "code"] as const).map((m) => (
            <button key={m} type="button" role="tab" aria-selected={mode === m} className="sidebar-mode" onClick={() => setMode(m)}>
              {m === "chats" ? texts.modeChats : texts.modeCode}
            </button>
          ))}
        </div>
      )}
      {shownMode === "chats" ? (
        <ChatList
          conversations={history.conversations}
          activeId={history.activeId}
          workingId={workingId}
          isLoading={history.isLoading}
          rail={rail}
          onToggleRail={onToggleRail}
          onSelect={openChat}
          onNewChat={startNewChat}
          onDelete={onDelete}
          projectNames={projectNames}
        />
      ) : (
        <div className="sidebar-code">
          <ProjectsIntro
            locale={t}
            current={view.current}
            recent={recent}
            onOpenProject={() => void flows.openProject()}
            onOpenRecent={(root) => flows.newChatIn(root)}
          />
          <ProjectsList t={t} flows={flows} foldCase={foldCase} />
        </div>
      )}
    </>
  );
}
