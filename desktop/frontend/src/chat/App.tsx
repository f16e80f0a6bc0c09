import { useEffect } from "react";
import { useLocale } from "../i18n/locale";
import { ChatMessages } from "./ChatMessages";
import { defaultChatServices, type ChatServices } from "./chatServices";
import { TitleBar } from "./TitleBar";
import { useChatCore } from "./useChatCore";
import { useOrbBridge } from "./useOrbBridge";
import "./app.css";

export function App({ services = defaultChatServices }: { services?: ChatServices }) {
  const { locale: t } = useLocale();
  const core = useChatCore(services);
  const orb = useOrbBridge(core, t);

  // The page's own title bar was there to drag the window while the app loaded.
  useEffect(() => {
    document.querySelector(".boot-titlebar")?.classList.add("hidden");
  }, []);

  return (
    <div className="app-frame">
      <div className="app-root theme-corv" data-testid="main-app">
        <TitleBar t={t} orbMode={orb.orbMode} signedIn={core.signedIn} onToggleOrb={() => void orb.toggleOrbMode()} />
        <main className="main-viewport main-viewport--chat">
          {core.messages.length > 0 ? (
            <div className="chat-stage chat-stage--messages">
              <ChatMessages messages={core.messages} busy={core.busy} onRetry={(text) => void core.submitTurnText(text)} />
            </div>
          ) : (
            <div className="chat-stage">
              <div className="center-hero-chat">
                <h1 className="center-hero-title">{t.welcomeHero("there")}</h1>
              </div>
            </div>
          )}
        </main>
      </div>
    </div>
  );
}
