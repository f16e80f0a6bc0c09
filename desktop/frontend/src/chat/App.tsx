import { useCallback, useEffect } from "react";
import { ReauthSheet, SignInForm } from "../account/SignInForm";
import { signOutSession } from "../account/session";
import { useLocale } from "../i18n/locale";
import { ChatMessages } from "./ChatMessages";
import { Composer } from "./Composer";
import { defaultChatServices, type ChatServices } from "./chatServices";
import { TitleBar } from "./TitleBar";
import { fetchImageFile } from "./turnClients";
import { useChatCore } from "./useChatCore";
import { useOrbBridge } from "./useOrbBridge";
import "./app.css";

export function App({ services = defaultChatServices }: { services?: ChatServices }) {
  const { locale: t } = useLocale();
  const core = useChatCore(services);
  const orb = useOrbBridge(core, t);
  const { driver, turn } = core;

  // The page's own title bar was there to drag the window while the app loaded.
  useEffect(() => {
    document.querySelector(".boot-titlebar")?.classList.add("hidden");
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && driver.handleEscape(core.taskAwaitingApproval !== null)) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [driver, core.taskAwaitingApproval]);

  useEffect(() => driver.setDialogsOpen(core.taskAwaitingApproval !== null), [driver, core.taskAwaitingApproval]);

  const loadImage = useCallback((id: string) => fetchImageFile(driver.getState().token, id), [driver]);
  const signedIn = (token: string) => driver.signedIn(token);
  const signOut = () => {
    driver.signOut();
    void signOutSession();
  };

  const signedOut = turn.token === null && turn.banner !== "reauth";
  const runHere = turn.busy && turn.runChatId === turn.activeChatId;
  const queued = turn.queue.filter((q) => q.chatId === turn.activeChatId);

  return (
    <div className="app-frame">
      <div className="app-root theme-corv" data-testid="main-app">
        <TitleBar t={t} orbMode={orb.orbMode} signedIn={core.signedIn} onToggleOrb={() => void orb.toggleOrbMode()} />
        <div className="app-body">
          {!signedOut && (
            <nav className="chat-sidebar" aria-label={t.clearViewport}>
              <button type="button" className="glass-btn" onClick={core.startNewChat}>
                {t.clearViewport}
              </button>
              {turn.banner === "reconnecting" && <p className="chat-reconnecting">{t.reconnecting}</p>}
              <ul className="chat-list">
                {turn.conversations.map((c) => (
                  <li key={c.id}>
                    <button
                      type="button"
                      className={c.id === turn.activeChatId ? "chat-list-item chat-list-item--active" : "chat-list-item"}
                      onClick={() => core.openChat(c.id)}
                    >
                      {c.title && c.title !== "Untitled" ? c.title : c.preview || t.chatsUntitled}
                    </button>
                  </li>
                ))}
              </ul>
            </nav>
          )}
          <main className="main-viewport main-viewport--chat">
            {signedOut ? (
              <div className="chat-stage">
                <div className="sign-in-card">
                  <h1 className="center-hero-title">{t.tokenFormTitle}</h1>
                  <p>{t.tokenFormLead}</p>
                  <SignInForm onSignedIn={signedIn} />
                </div>
              </div>
            ) : core.messages.length > 0 ? (
              <div className="chat-stage chat-stage--messages">
                <ChatMessages
                  messages={core.messages}
                  conversationId={turn.activeChatId}
                  busy={core.busy}
                  onRetry={(text) => void driver.retryLastTurn(text)}
                  onFollowup={(text) => void driver.sendFollowup(text)}
                  onCloseTask={() => void driver.closeTask()}
                  loadImage={loadImage}
                />
              </div>
            ) : (
              <div className="chat-stage">
                <div className="center-hero-chat">
                  <h1 className="center-hero-title">{t.welcomeHero("there")}</h1>
                </div>
              </div>
            )}
            {!signedOut && (
              <div className="chat-bottom">
                {runHere && (
                  <div className="chat-status" data-testid="chat-status">
                    <span className="chat-status-text">{turn.statusText ?? t.typingLabel}</span>
                  </div>
                )}
                {turn.agentRequired && !turn.agentMode && (
                  <div className="chat-notice" role="status">
                    <span>{t.agentRequiredNotice}</span>
                    <button type="button" className="glass-btn" onClick={() => driver.enableAgentAndResend()}>
                      {t.agentRequiredEnableDo}
                    </button>
                  </div>
                )}
                {queued.length > 0 && (
                  <ul className="chat-queue" aria-label={t.queuedLabel}>
                    {queued.map((q, i) => (
                      <li key={i} className="chat-queue-item">
                        <span className="chat-badge">{t.queuedLabel}</span>
                        <span className="chat-queue-text">{q.text}</span>
                        <button type="button" className="glass-btn" onClick={() => driver.removeQueued(i)}>
                          {t.queuedRemove}
                        </button>
                      </li>
                    ))}
                  </ul>
                )}
                <Composer t={t} turn={turn} driver={driver} showStop={runHere} />
              </div>
            )}
          </main>
        </div>
        {turn.banner === "reauth" && <ReauthSheet email={turn.reauthEmail} onSignedIn={signedIn} onSignOut={signOut} />}
      </div>
    </div>
  );
}
