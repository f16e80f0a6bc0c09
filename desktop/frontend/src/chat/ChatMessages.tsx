// The conversation as bubbles: each message rendered by ChatMarkdown with its copy row, upload
// badges on user messages, and "Try again" under the last answer that failed.
import { useLocale } from "../i18n/locale";
import { ChatMarkdown } from "../rich/ChatMarkdown";
import { MessageCopyRow } from "../rich/MessageCopyRow";
import type { ChatMessage } from "./chatServices";

interface Attachment {
  kind?: unknown;
}
type ShownMessage = ChatMessage & { attachments?: Attachment[] };

function hasAttachment(message: ShownMessage, kind: string): boolean {
  return Array.isArray(message.attachments) && message.attachments.some((a) => a?.kind === kind);
}

export interface ChatMessagesProps {
  messages: ShownMessage[];
  busy: boolean;
  onRetry?: (text: string) => void;
}

export function ChatMessages({ messages, busy, onRetry }: ChatMessagesProps) {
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
          const retry = !user && i === lastAssistant && !busy && message.retryText ? message.retryText : null;
          return (
            <div key={i} className={user ? "chat-row chat-row--user" : "chat-row chat-row--assistant"}>
              <div className={user ? "bubble-user chat-bubble--user" : "bubble-assistant chat-bubble--assistant"}>
                <ChatMarkdown content={message.content} variant={user ? "user" : "assistant"} tone="chat" sources="domain" />
              </div>
              {user && (hasAttachment(message, "video") || hasAttachment(message, "transcription")) && (
                <div className="chat-badges">
                  {hasAttachment(message, "video") && <span className="chat-badge">{t.chatBadgeVideo}</span>}
                  {hasAttachment(message, "transcription") && <span className="chat-badge">{t.chatBadgeTranscript}</span>}
                </div>
              )}
              <MessageCopyRow text={message.content} align={user ? "end" : "start"} />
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
