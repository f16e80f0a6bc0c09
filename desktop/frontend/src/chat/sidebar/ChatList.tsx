// The recent conversations: a new chat, the rail switch, and one row per conversation with its menu.
import { Loader2, PanelLeftClose, PanelLeftOpen, SquarePen, Trash2 } from "lucide-react";
import { useCallback, useState } from "react";
import { CONVERSATION_TEXTS } from "../../i18n/areas/conversations";
import { useLocale } from "../../i18n/locale";
import type { ConversationSummary } from "../../conversation/records/historyRequests";
import { ChatListSkeleton } from "./ChatListSkeleton";
import { ChatRowMenu } from "./ChatRowMenu";

export interface ChatListProps {
  conversations: readonly ConversationSummary[];
  activeId: string;
  /** The conversation whose run is busy. */
  workingId: string | null;
  isLoading: boolean;
  rail: boolean;
  onToggleRail(): void;
  onSelect(id: string): void;
  onNewChat(): void;
  onDelete(id: string): void;
  /** Conversation id → the name of its project folder. */
  projectNames?: Readonly<Record<string, string>>;
}

/** The row's title: the conversation's own, else its preview, else "Untitled" in the interface language. */
export function rowTitle(c: Pick<ConversationSummary, "title" | "preview">, untitled: string): string {
  const title = c.title.trim();
  if (title && title !== "Untitled" && title !== untitled) return title;
  return c.preview.trim() || untitled;
}

export function ChatList({
  conversations,
  activeId,
  workingId,
  isLoading,
  rail,
  onToggleRail,
  onSelect,
  onNewChat,
  onDelete,
  projectNames = {},
}: ChatListProps) {
  const { locale: t } = useLocale();
  const texts = CONVERSATION_TEXTS[t.code].sidebar;
  const [menuFor, setMenuFor] = useState<string | null>(null);
  const closeMenu = useCallback(() => setMenuFor(null), []);
  const railLabel = rail ? texts.expand : texts.collapse;
  return (
    <div className={rail ? "chat-list-panel chat-list-panel--rail" : "chat-list-panel"}>
      <div className="chat-list-header">
        {!rail && <span className="chat-list-title">{texts.recentChats}</span>}
        <button type="button" className="chat-list-icon" title={texts.newChat} aria-label={texts.newChat} onClick={onNewChat}>
          <SquarePen size={15} aria-hidden="true" />
          {!rail && <span className="chat-list-new-label">{texts.newChat}</span>}
        </button>
        <button type="button" className="chat-list-icon" title={railLabel} aria-label={railLabel} onClick={onToggleRail}>
          {rail ? <PanelLeftOpen size={15} aria-hidden="true" /> : <PanelLeftClose size={15} aria-hidden="true" />}
        </button>
      </div>
      <div className="chat-list-scroll">
        {isLoading && conversations.length === 0 ? (
          !rail && <ChatListSkeleton loadingLabel={texts.loading} />
        ) : conversations.length === 0 ? (
          !rail && <p className="chat-list-empty">{texts.empty}</p>
        ) : (
          <ul className="chat-list" aria-label={texts.recentChats}>
            {conversations.map((c) => {
              const title = rowTitle(c, texts.untitled);
              const project = projectNames[c.id];
              const active = c.id === activeId;
              return (
                <li key={c.id} className={active ? "sidebar-row sidebar-row--active" : "sidebar-row"} data-testid="chat-row">
                  <button
                    type="button"
                    className="sidebar-row-main"
                    aria-current={active ? "true" : undefined}
                    title={rail ? title : undefined}
                    onClick={() => {
                      setMenuFor(null);
                      onSelect(c.id);
                    }}
                  >
                    {rail ? (
                      <span className="sidebar-row-initial" aria-label={title}>
                        {Array.from(title)[0] ?? "?"}
                      </span>
                    ) : (
                      <>
                        <span className="sidebar-row-title">{title}</span>
                        {project && <span className="sidebar-row-project">{project}</span>}
                      </>
                    )}
                    {c.id === workingId && (
                      <span className="sidebar-row-working" role="status" aria-label={texts.working} title={texts.working}>
                        <Loader2 size={13} aria-hidden="true" />
                      </span>
                    )}
                  </button>
                  {!rail && (
                    <ChatRowMenu
                      open={menuFor === c.id}
                      onToggle={() => setMenuFor((m) => (m === c.id ? null : c.id))}
                      onClose={closeMenu}
                      onDelete={() => onDelete(c.id)}
                      optionsAria={texts.chatOptions}
                      deleteLabel={texts.deleteChat}
                      deleteIcon={<Trash2 size={14} aria-hidden="true" />}
                    />
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </div>
  );
}
