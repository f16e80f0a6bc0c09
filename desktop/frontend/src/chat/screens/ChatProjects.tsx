// The chat screen's projects: the list beside the conversations, the project panel beside the chat,
// and the name dialog the flows ask through.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { getClientContext } from "../../service/clientContext";
import type { LocaleStrings } from "../../i18n/types";
import { chatWorkspaceRoots, listAllWorkspaces, setWorkspaceFoldCase } from "../../agent/workspace";
import { WorkspaceFlows } from "../../agent/workspaceFlows";
import { ProjectNameDialog, SidebarProjects, WorkspacePanel } from "../../agent/WorkspaceViews";
import { useToast } from "../../look/toast/ToastProvider";
import { useChatCores, useRun, useSession } from "../chatHooks";

interface NameAsk {
  folder: string;
  initial: string;
  confirmLabel: string;
  resolve(name: string | null): void;
}

/** One set of flows per screen, with the name dialog it may be showing. */
export function useProjectFlows(t: LocaleStrings) {
  const { runs, composer } = useChatCores();
  const { showToast } = useToast();
  const [ask, setAsk] = useState<NameAsk | null>(null);
  const [foldCase, setFoldCase] = useState(false);
  // One set of flows serves the screen's life, so they read the texts of the language shown when a flow runs.
  const strings = useRef(t);
  useLayoutEffect(() => {
    strings.current = t;
  }, [t]);
  const flows = useMemo(
    () =>
      new WorkspaceFlows({
        strings: () => strings.current,
        activeChatId: () => runs.getState().activeChatId,
        startNewChat: () => {
          runs.conversations.startNewChat();
          return runs.getState().activeChatId;
        },
        setAgentMode: (on) => composer.setAgentMode(on),
        toast: (text, tone) => showToast(text, tone),
        askName: (folder, initial, confirmLabel) => new Promise((resolve) => setAsk({ folder, initial, confirmLabel, resolve })),
      }),
    [runs, composer, showToast],
  );
  useEffect(() => {
    void getClientContext().then(
      (c) => {
        setWorkspaceFoldCase(c.os === "windows");
        setFoldCase(c.os === "windows");
      },
      () => {},
    );
  }, []);
  const activeChatId = useRun((s) => s.activeChatId);
  useEffect(() => flows.chatShown(activeChatId), [flows, activeChatId]);
  const dialog = ask && (
    <ProjectNameDialog
      folder={ask.folder}
      initial={ask.initial}
      confirmLabel={ask.confirmLabel}
      t={t}
      onDone={(name) => {
        setAsk(null);
        ask.resolve(name);
      }}
    />
  );
  return { flows, dialog, foldCase };
}

export function ProjectsList({ t, flows, foldCase }: { t: LocaleStrings; flows: WorkspaceFlows; foldCase: boolean }) {
  const view = useSyncExternalStore(flows.subscribe, flows.getState);
  const conversations = useSession((s) => s.conversations);
  const activeChatId = useRun((s) => s.activeChatId);
  const workingChatId = useRun((s) => (s.busy ? s.runChatId : null));
  const shown = useChatCores().runs.conversations;
  // The stored lists are read again whenever a flow changed them or the chat changed.
  const workspaces = useMemo(() => listAllWorkspaces(), [view.listVersion, activeChatId]);
  const chatRoots = useMemo(() => chatWorkspaceRoots(), [view.listVersion, activeChatId]);
  return (
    <div className="sidebar-projects" aria-label={t.projectsLabel}>
      <SidebarProjects
        t={t}
        workspaces={workspaces}
        conversations={conversations}
        chatRoots={chatRoots}
        activeChatId={activeChatId}
        workingChatId={workingChatId}
        foldCase={foldCase}
        onNewProject={() => void flows.openProject()}
        onNewChat={(root) => flows.newChatIn(root)}
        onSelectChat={(id) => void shown.openConversation(id)}
        onRemoveProject={(root) => flows.remove(root)}
        onRenameProject={(root, name) => void flows.rename(root, name)}
      />
    </div>
  );
}

export function ProjectPanel({ t, flows }: { t: LocaleStrings; flows: WorkspaceFlows }) {
  const view = useSyncExternalStore(flows.subscribe, flows.getState);
  const chatId = useRun((s) => s.activeChatId);
  if (!view.current || !view.panelOpen) return null;
  return (
    <WorkspacePanel
      workspace={view.current}
      chatId={chatId}
      t={t}
      onOpenFolder={() => void flows.openFolder()}
      onChangeFolder={() => void flows.changeFolder()}
      onClose={() => flows.closePanel()}
    />
  );
}
