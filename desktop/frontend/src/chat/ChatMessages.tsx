// The conversation as bubbles: each message rendered by ChatMarkdown with its copy row, upload
// badges on user messages, generated pictures, background-task cards, the follow-up row (Continue,
// suggestions, marking the task done) and "Try again" under the last answer that failed.
import { useEffect, useState } from "react";
import { useLocale } from "../i18n/locale";
import { ChatMarkdown } from "../rich/ChatMarkdown";
import { MessageCopyRow } from "../rich/MessageCopyRow";
import type { ChatMessage } from "./turnDriver";

interface Attachment {
  kind?: unknown;
  id?: unknown;
  title?: unknown;
}
type ShownMessage = Omit<ChatMessage, "attachments"> & { attachments?: Attachment[] };

function hasAttachment(message: ShownMessage, kind: string): boolean {
  return Array.isArray(message.attachments) && message.attachments.some((a) => a?.kind === kind);
}

/** A generated picture, fetched with the session's token (an <img> alone could not send it). */
export function GeneratedImage({ id, title, load }: { id: string; title: string; load?: (id: string) => Promise<Blob> }) {
  const { locale: t } = useLocale();
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!load) return;
    let gone = false;
    let made: string | null = null;
    load(id).then(
      (blob) => {
        if (gone) return;
        made = URL.createObjectURL(blob);
        setUrl(made);
      },
      () => {},
    );
    return () => {
      gone = true;
      if (made) URL.revokeObjectURL(made);
    };
  }, [id, load]);
  return (
    <figure className="chat-image" data-testid="chat-image">
      {url ? <img src={url} alt={title || t.chatImageFallback} /> : <div className="chat-image-placeholder">{title || t.chatImageFallback}</div>}
    </figure>
  );
}

export interface ChatMessagesProps {
  messages: ShownMessage[];
  busy: boolean;
  onRetry?: (text: string) => void;
  onFollowup?: (text: string) => void;
  onCloseTask?: () => void;
  loadImage?: (id: string) => Promise<Blob>;
}

export function ChatMessages({ messages, busy, onRetry, onFollowup, onCloseTask, loadImage }: ChatMessagesProps) {
  const { locale: t } = useLocale();
  let lastAssistant = -1;
  messages.forEach((m, i) => {
    if (m.role === "assistant") lastAssistant = i;
  });
  return (
    <div className="chat-scroll">
      <div className="chat-messages" data-testid="chat-messages">
        {messages.map((message, i) => {
          const user = message.role === "user";
          const last = !user && i === lastAssistant;
          const retry = last && !busy && message.retryText ? message.retryText : null;
          const followups = last && !busy ? message.followups : undefined;
          const closed = (followups as { closed?: boolean } | undefined)?.closed === true;
          const images = (message.attachments ?? []).filter((a) => a?.kind === "image" && typeof a.id === "string");
          const card = message.taskCard;
          return (
            <div key={i} className={user ? "chat-row chat-row--user" : "chat-row chat-row--assistant"}>
              {(message.content || user || (images.length === 0 && !card)) && (
                <div className={user ? "bubble-user chat-bubble--user" : "bubble-assistant chat-bubble--assistant"}>
                  <ChatMarkdown
                    content={message.content}
                    variant={user ? "user" : "assistant"}
                    tone="chat"
                    sources="domain"
                    streaming={last && busy}
                  />
                </div>
              )}
              {images.map((a) => (
                <GeneratedImage key={String(a.id)} id={String(a.id)} title={typeof a.title === "string" ? a.title : ""} load={loadImage} />
              ))}
              {card && (
                <div className="chat-task-card" data-testid="task-card" data-status={card.status ?? ""}>
                  <span className="chat-badge">{card.status ?? ""}</span>
                  {card.result ? <ChatMarkdown content={String(card.result)} variant="assistant" tone="chat" sources="domain" /> : null}
                </div>
              )}
              {user && (hasAttachment(message, "video") || hasAttachment(message, "transcription")) && (
                <div className="chat-badges">
                  {hasAttachment(message, "video") && <span className="chat-badge">{t.chatBadgeVideo}</span>}
                  {hasAttachment(message, "transcription") && <span className="chat-badge">{t.chatBadgeTranscript}</span>}
                </div>
              )}
              {message.content && <MessageCopyRow text={message.content} align={user ? "end" : "start"} />}
              {followups && (
                <div className="chat-followups" data-testid="followups">
                  {followups.continue && (
                    <button type="button" className="glass-btn" onClick={() => onFollowup?.(t.continueTurnMessage)}>
                      {t.continueTurn}
                    </button>
                  )}
                  {followups.suggestions.map((s) => (
                    <button key={s} type="button" className="glass-btn" onClick={() => onFollowup?.(s)}>
                      {s}
                    </button>
                  ))}
                  {followups.close &&
                    (closed ? (
                      <span className="chat-badge">{t.followupsTaskClosed}</span>
                    ) : (
                      <button type="button" className="glass-btn" onClick={() => onCloseTask?.()}>
                        {t.followupsCloseTask}
                      </button>
                    ))}
                </div>
              )}
              {retry !== null && (
                <button type="button" className="glass-btn chat-retry" onClick={() => onRetry?.(retry)}>
                  {t.chatTryAgain}
                </button>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}
