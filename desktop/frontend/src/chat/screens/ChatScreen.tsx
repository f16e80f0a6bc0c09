// The chat: conversations in the sidebar, the messages (or the greeting of an empty chat), and
// under them the status line, the agent-required notice, the queue and the composer. The message
// renderer, with markdown and formulas, is a chunk of its own that loads once this screen shows.
import { lazy, Suspense, useCallback, useEffect, useMemo } from "react";
import type { LocaleStrings } from "../../i18n/types";
import { PermissionModal, UndoOffer } from "../../agent/PermissionModal";
import { useToast } from "../../shell/toast/ToastProvider";
import { useChatCores, useComposer, useRun, useSession } from "../chatHooks";
import { Composer } from "../Composer";
import { fetchImageFile } from "../turnClients";
import type { ScreenProps } from "./screen";

const loadChatMessages = () => import("../ChatMessages");
const ChatMessages = lazy(async () => ({ default: (await loadChatMessages()).ChatMessages }));

function ChatSidebar({ t, startNewChat, openChat }: Pick<ScreenProps, "t" | "startNewChat" | "openChat">) {
  const banner = useSession((s) => s.banner);
  const conversations = useSession((s) => s.conversations);
  const activeChatId = useRun((s) => s.activeChatId);
  return (
    <nav className="chat-sidebar" aria-label={t.clearViewport}>
      <button type="button" className="glass-btn" onClick={startNewChat}>
        {t.clearViewport}
      </button>
      {banner === "reconnecting" && <p className="chat-reconnecting">{t.reconnecting}</p>}
      <ul className="chat-list">
        {conversations.map((c) => (
          <li key={c.id}>
            <button
              type="button"
              className={c.id === activeChatId ? "chat-list-item chat-list-item--active" : "chat-list-item"}
              onClick={() => openChat(c.id)}
            >
              {c.title && c.title !== "Untitled" ? c.title : c.preview || t.chatsUntitled}
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}

function ChatStage({ t }: { t: LocaleStrings }) {
  const { runs, session } = useChatCores();
  const messages = useRun((s) => s.messages);
  const busy = useRun((s) => s.busy);
  const conversationId = useRun((s) => s.activeChatId);
  const loadImage = useCallback((id: string) => fetchImageFile(session.getState().token, id), [session]);
  if (messages.length === 0) {
    return (
      <div className="chat-stage">
        <div className="center-hero-chat">
          <h1 className="center-hero-title">{t.welcomeHero("there")}</h1>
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
          onRetry={(text) => void runs.retryLastTurn(text)}
          onFollowup={(text) => void runs.sendFollowup(text)}
          onCloseTask={() => void runs.closeTask()}
          loadImage={loadImage}
        />
      </Suspense>
    </div>
  );
}

function ChatBottom({ t }: { t: LocaleStrings }) {
  const { composer } = useChatCores();
  const { showToast } = useToast();
  const runHere = useRun((s) => s.busy && s.runChatId === s.activeChatId);
  const statusText = useRun((s) => s.statusText);
  const activeChatId = useRun((s) => s.activeChatId);
  const agentRequired = useComposer((s) => s.agentRequired && !s.agentMode);
  const queue = useComposer((s) => s.queue);
  const queued = useMemo(() => queue.filter((q) => q.chatId === activeChatId), [queue, activeChatId]);
  return (
    <div className="chat-bottom">
      {runHere && (
        <div className="chat-status" data-testid="chat-status">
          <span className="chat-status-text">{statusText ?? t.typingLabel}</span>
        </div>
      )}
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
      <Composer t={t} showStop={runHere} />
    </div>
  );
}

export default function ChatScreen({ t, startNewChat, openChat }: ScreenProps) {
  // The renderer is fetched while the user reads the screen, so the first answer does not wait for it.
  useEffect(() => {
    void loadChatMessages();
  }, []);
  return (
    <>
      <ChatSidebar t={t} startNewChat={startNewChat} openChat={openChat} />
      <main className="main-viewport main-viewport--chat">
        <ChatStage t={t} />
        <ChatBottom t={t} />
      </main>
    </>
  );
}
