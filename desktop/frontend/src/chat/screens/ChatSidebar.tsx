// The conversations beside the chat: a new chat and the list; the account at the foot.
import { AccountFooter } from "../../account/AccountFooter";
import { useRun, useSession } from "../chatHooks";
import type { ScreenProps } from "./screen";

export function ChatSidebar({ t, startNewChat, openChat }: Pick<ScreenProps, "t" | "startNewChat" | "openChat">) {
  const conversations = useSession((s) => s.conversations);
  const activeChatId = useRun((s) => s.activeChatId);
  return (
    <nav className="chat-sidebar" aria-label={t.clearViewport}>
      <button type="button" className="glass-btn" onClick={startNewChat}>
        {t.clearViewport}
      </button>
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
      <AccountFooter />
    </nav>
  );
}
