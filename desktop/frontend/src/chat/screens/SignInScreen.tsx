// The window while nobody is signed in: the sidebar with its sign-in panel, and a word of welcome.
import { ChatSidebar } from "./ChatSidebar";
import type { ScreenProps } from "./screen";

export default function SignInScreen({ t, startNewChat, openChat }: ScreenProps) {
  return (
    <>
      <ChatSidebar t={t} startNewChat={startNewChat} openChat={openChat} />
      <main className="main-viewport main-viewport--chat">
        <div className="chat-stage">
          <div className="sign-in-card">
            <h1 className="center-hero-title">{t.tokenFormTitle}</h1>
            <p>{t.tokenFormLead}</p>
          </div>
        </div>
      </main>
    </>
  );
}
