// The chat: conversations in the sidebar, the messages (or the greeting of an empty chat), and
// under them the status line, the agent-required notice, the queue and the composer. The message
// renderer, with markdown and formulas, is a chunk of its own that loads once this screen shows.
import { lazy, memo, Suspense, useCallback, useEffect, useMemo } from "react";
import type { LocaleStrings } from "../../i18n/types";
import { useAccount } from "../../account/accountHooks";
import { activityLocale } from "../../agent/activity";
import { ActionStatusLine, ActivitySpinner, LiveActivity, StopButton, TodoList } from "../../agent/ActivityView";
import { PermissionModal, UndoOffer } from "../PermissionModal";
import { WORKSPACE_TEXTS } from "../../i18n/areas/workspace";
import { HeroLensOrb } from "../../look/lensOrb/HeroLensOrb";
import { useToast } from "../../look/toast/ToastProvider";
import { useChatCores, useComposer, useRun } from "../chatHooks";
import { pacedStore } from "../../pacing/pacedStore";
import { useCoreSlice } from "../../service/coreSlice";
import { Composer } from "../Composer";
import { fetchImageFile } from "../../conversation/turnClients";
import { openImageChip } from "../../conversation/images/openImage";
import { openDocumentChip } from "../../conversation/documents/openDocument";
import { SideStage } from "../stage/SideStage";
import { useProjectFlows } from "./ChatProjects";
import { IntegrationsEntry } from "./IntegrationsEntry";
import { ChatSidebar } from "./ChatSidebar";
import type { ScreenProps } from "../../screens/screen";

const RUN_ACTIVITY_PACE_MS = 500;

const loadChatMessages = () => import("../ChatMessages");
const ChatMessages = lazy(async () => ({ default: (await loadChatMessages()).ChatMessages }));

function ChatStage({ t }: { t: LocaleStrings }) {
  const { runs, session } = useChatCores();
  const messages = useRun((s) => s.messages);
  const busy = useRun((s) => s.busy);
  const conversationId = useRun((s) => s.activeChatId);
  const loadImage = useCallback((id: string) => fetchImageFile(session.getState().token, id), [session]);
  // Stable, so that the list renders only when what it shows changes.
  const onRetry = useCallback((text: string) => void runs.retryLastTurn(text), [runs]);
  const onFollowup = useCallback((text: string) => void runs.sendFollowup(text), [runs]);
  const onCloseTask = useCallback(() => void runs.closeTask(), [runs]);
  const cores = useChatCores();
  const { showToast } = useToast();
  const onOpenImage = useCallback(
    (id: string, title: string) => void openImageChip(cores, id, title, () => showToast(t.downloadFailed, "error")),
    [cores, showToast, t],
  );
  const onOpenDocument = useCallback((a: Record<string, unknown>) => openDocumentChip(cores, a), [cores]);
  const onOpenMap = useCallback(
    (a: Record<string, unknown>) => {
      if (!runs.stage.openMapAttachment(a)) showToast(t.mapLoadError, "error");
    },
    [runs, showToast, t],
  );
  const greetingName = useAccount((s) => s.greetingName);
  if (messages.length === 0) {
    return (
      <div className="chat-stage">
        <div className="center-hero-chat">
          <HeroLensOrb />
          <h1 className="center-hero-title">{t.welcomeHero(greetingName)}</h1>
        </div>
      </div>
    );
  }
  return (
    <div className="chat-stage chat-stage--messages">
      <Suspense fallback={null}>
        <ChatMessages
          messages={messages}
          conversationId={conversationId}
          busy={busy}
          onRetry={onRetry}
          onFollowup={onFollowup}
          onCloseTask={onCloseTask}
          loadImage={loadImage}
          onOpenImage={onOpenImage}
          onOpenDocument={onOpenDocument}
          onOpenMap={onOpenMap}
        />
      </Suspense>
    </div>
  );
}

/** While a turn runs here: the agent's to-dos, the status line with its stop button, and the latest finished steps. */
function RunActivity({ t, showStop }: { t: LocaleStrings; showStop: boolean }) {
  const { runs } = useChatCores();
  // Rounds of quick tool calls go by faster than anyone reads; the view keeps up at its own pace.
  const paced = useMemo(() => pacedStore(runs, RUN_ACTIVITY_PACE_MS), [runs]);
  const items = useCoreSlice(paced, (s) => s.activity);
  const todos = useCoreSlice(paced, (s) => s.todos);
  const statusText = useCoreSlice(paced, (s) => s.statusText);
  const waiting = useCoreSlice(paced, (s) => s.pollWaiting);
  const startedAt = useCoreSlice(paced, (s) => s.turnStartedAt);
  const agentMode = useComposer((s) => s.agentMode);
  const locale = activityLocale(t.code);
  const lastTextAt = useMemo(
    () => ({
      get current() {
        return runs.lastTextTime;
      },
    }),
    [runs],
  );
  return (
    <>
      {agentMode && <TodoList todos={todos} label={WORKSPACE_TEXTS[locale].todosLabel} />}
      <div className="chat-status" data-testid="chat-status">
        <ActivitySpinner />
        <span className="chat-status-text">
          <ActionStatusLine
            items={items}
            fallback={statusText?.trim() || t.typingLabel}
            locale={locale}
            startedAt={startedAt}
            lastTextAt={lastTextAt}
            waiting={waiting}
          />
        </span>
        {showStop && <StopButton label={t.composerStop} onStop={() => runs.stopRun()} />}
      </div>
      <LiveActivity items={items} locale={locale} />
    </>
  );
}

function ChatBottom({ t }: { t: LocaleStrings }) {
  const { composer } = useChatCores();
  const { showToast } = useToast();
  const runHere = useRun((s) => s.busy && s.runChatId === s.activeChatId);
  // One Stop button: the status line's while an agent or image turn (or one with steps) runs here, the
  // composer's otherwise.
  const stopOnStatus = useRun((s) => s.activity.length > 0);
  const agentOrImage = useComposer((s) => s.agentMode || s.tools.image);
  const statusStop = runHere && (agentOrImage || stopOnStatus);
  const activeChatId = useRun((s) => s.activeChatId);
  const agentRequired = useComposer((s) => s.agentRequired && !s.agentMode);
  const queue = useComposer((s) => s.queue);
  const queued = useMemo(() => queue.filter((q) => q.chatId === activeChatId), [queue, activeChatId]);
  return (
    <div className="chat-bottom">
      {runHere && <RunActivity t={t} showStop={statusStop} />}
      {agentRequired && (
        <div className="chat-notice" role="status">
          <span>{t.agentRequiredNotice}</span>
          <button type="button" className="glass-btn" onClick={() => composer.enableAgentAndResend()}>
            {t.agentRequiredEnable}
          </button>
        </div>
      )}
      {queued.length > 0 && (
        <ul className="chat-queue" aria-label={t.queuedLabel}>
          {queued.map((q, i) => (
            <li key={i} className="chat-queue-item">
              <span className="chat-badge">{t.queuedLabel}</span>
              <span className="chat-queue-text">{q.text}</span>
              <button type="button" className="glass-btn" onClick={() => composer.removeQueued(i)}>
                {t.queuedRemove}
              </button>
            </li>
          ))}
        </ul>
      )}
      <PermissionModal t={t} />
      <UndoOffer t={t} onFailed={(text) => showToast(text, "error")} />
      <Composer t={t} showStop={runHere && !statusStop} />
    </div>
  );
}

// Its props are the same functions for the screen's life: the window's own changes (the voice state,
// the banner) leave it alone; its parts render when their slices change.
export default memo(function ChatScreen({ t, startNewChat, openChat }: ScreenProps) {
  // The renderer is fetched while the user reads the screen, so the first answer does not wait for it.
  useEffect(() => {
    void loadChatMessages();
  }, []);
  const projects = useProjectFlows(t);
  return (
    <>
      <ChatSidebar t={t} startNewChat={startNewChat} openChat={openChat} flows={projects.flows} foldCase={projects.foldCase} />
      <IntegrationsEntry t={t} />
      <main className="main-viewport main-viewport--chat">
        <ChatStage t={t} />
        <ChatBottom t={t} />
      </main>
      <SideStage t={t} workspace={projects.flows} />
      {projects.dialog}
    </>
  );
});
