// The conversation as bubbles: each message rendered by ChatMarkdown with its copy row, upload
// badges on user messages, generated pictures, background-task cards, the follow-up and question
// cards (and the record of questions already answered, whose reply is not shown again) and "Try
// again" under the last answer that failed. The list follows the conversation's end unless the user
// has scrolled up to read.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type WheelEvent } from "react";
import { attachmentTexts } from "../i18n/areas/attachments";
import { useBlobUrl } from "./images/useBlobUrl";
import { useLocale } from "../i18n/locale";
import { activityLocale } from "../agent/activity";
import { agentText, statusTextKey } from "../account/backgroundAgents";
import { ActivityPanel } from "../agent/ActivityView";
import { WORKSPACE_TEXTS } from "../i18n/areas/workspace";
import { ChatMarkdown } from "../rich/ChatMarkdown";
import { MessageCopyRow } from "../rich/MessageCopyRow";
import type { ChatMessage } from "../conversation/turnDriver";
import { CONVERSATION_TEXTS } from "../i18n/areas/conversations";
import { AnsweredQuestionsRecord } from "./cards/AnsweredQuestionsRecord";
import { FollowupsCard } from "./cards/FollowupsCard";
import { QuestionsCard } from "./cards/QuestionsCard";
import { isAnswerReply, parseAnswers, shouldShowFollowups, shouldShowQuestions } from "../conversation/cards/questionAnswers";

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
export function GeneratedImage({
  id,
  title,
  load,
  onOpen,
}: {
  id: string;
  title: string;
  load?: (id: string) => Promise<Blob>;
  onOpen?: (id: string, title: string) => void;
}) {
  const { locale: t } = useLocale();
  const url = useBlobUrl(id, load);
  return (
    <figure className="chat-image" data-testid="chat-image">
      {url ? <img src={url} alt={title || t.chatImageFallback} /> : <div className="chat-image-placeholder">{title || t.chatImageFallback}</div>}
      {onOpen && (
        <button type="button" className="chat-badge chat-image-chip" data-testid="image-chip" onClick={() => onOpen(id, title)}>
          {title || t.chatImageFallback}
        </button>
      )}
    </figure>
  );
}

// How near the end still counts as at the end: rounding, and a nudge of the wheel that was not meant
// as reading back.
const END_SLACK_PX = 24;

/**
 * Keeps the end of the list in view while the user is there: when they send, while an answer grows and
 * when another conversation is opened. A user who scrolls up is left alone until they come back down.
 */
function useFollowEnd(conversationId: string | undefined, lastUserMessage: ShownMessage | undefined) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  // Where the list last put the view: growth under it does not move it, a user going up does.
  const pinnedTop = useRef(0);
  // Null until the first render, which shows the end too.
  const seen = useRef<{ conversationId: string | undefined; lastUserMessage: ShownMessage | undefined } | null>(null);

  const toEnd = useCallback(() => {
    const el = scrollRef.current;
    if (!el || !following.current) return;
    el.scrollTop = el.scrollHeight;
    pinnedTop.current = el.scrollTop;
  }, []);

  // A new user message (a send) or another conversation brings the view back to the end before it is
  // painted. Nothing else here reads the list's geometry during a render: a streamed piece that grows
  // the answer is followed by the observer below, which runs once per frame after the page's own
  // layout, so a piece costs no layout of its own.
  useLayoutEffect(() => {
    if (seen.current?.conversationId === conversationId && seen.current?.lastUserMessage === lastUserMessage) return;
    seen.current = { conversationId, lastUserMessage };
    following.current = true;
    toEnd();
  });

  // Growth (streamed pieces, pictures arriving, code blocks folding) and a view made smaller (the
  // composer growing), seen before the frame is painted.
  useEffect(() => {
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => toEnd());
    if (scrollRef.current) observer.observe(scrollRef.current);
    if (contentRef.current) observer.observe(contentRef.current);
    return () => observer.disconnect();
  }, [toEnd]);

  const onScroll = useCallback(() => {
    const el = scrollRef.current;
    if (!el) return;
    if (el.scrollHeight - el.scrollTop - el.clientHeight <= END_SLACK_PX) following.current = true;
    else if (el.scrollTop < pinnedTop.current - 1) following.current = false;
  }, []);

  // The wheel says "up" before the view moves: a piece streamed in between must not pull it back down.
  const onWheel = useCallback((e: WheelEvent) => {
    if (e.deltaY < 0 && (scrollRef.current?.scrollTop ?? 0) > 0) following.current = false;
  }, []);

  return { scrollRef, contentRef, onScroll, onWheel };
}

export interface ChatMessagesProps {
  messages: ShownMessage[];
  /** The conversation shown; opening another one shows its end. */
  conversationId?: string;
  busy: boolean;
  onRetry?: (text: string) => void;
  onFollowup?: (text: string) => void;
  onCloseTask?: () => void;
  loadImage?: (id: string) => Promise<Blob>;
  /** A document chip was clicked: the document goes onto the side stage. */
  onOpenDocument?: (attachment: Record<string, unknown>) => void;
  /** A map chip was clicked: its map goes onto the side stage. */
  onOpenMap?: (attachment: Record<string, unknown>) => void;
  /** An image chip was clicked: the picture goes onto the side stage. */
  onOpenImage?: (id: string, title: string) => void;
}

export const ChatMessages = memo(function ChatMessages({
  messages,
  conversationId,
  busy,
  onRetry,
  onFollowup,
  onCloseTask,
  loadImage,
  onOpenImage,
  onOpenDocument,
  onOpenMap,
}: ChatMessagesProps) {
  const { locale: t } = useLocale();
  let lastAssistant = -1;
  let lastUser: ShownMessage | undefined;
  messages.forEach((m, i) => {
    if (m.role === "assistant") lastAssistant = i;
    else lastUser = m;
  });
  const follow = useFollowEnd(conversationId, lastUser);
  const texts = CONVERSATION_TEXTS[t.code];
  const lastIndex = messages.length - 1;
  return (
    <div className="chat-scroll" ref={follow.scrollRef} onScroll={follow.onScroll} onWheel={follow.onWheel}>
      <div className="chat-messages" data-testid="chat-messages" ref={follow.contentRef}>
        {messages.map((message, i) => {
          const user = message.role === "user";
          // The reply to a question card shows as the record under the questions instead.
          if (user && isAnswerReply(messages[i - 1], message)) return null;
          const last = !user && i === lastAssistant;
          const retry = last && !busy && message.retryText ? message.retryText : null;
          const questions = !user ? message.questions : undefined;
          const next = messages[i + 1];
          const images = (message.attachments ?? []).filter((a) => a?.kind === "image" && typeof a.id === "string");
          const documents = (message.attachments ?? []).filter((a) => a?.kind === "document" && typeof a.id === "string");
          const maps = (message.attachments ?? []).filter((a) => a?.kind === "map" && typeof a.id === "string");
          const card = message.taskCard;
          const hasUploads = hasAttachment(message, "video") || hasAttachment(message, "transcription");
          // Rows are keyed by conversation too: a card's picks, page and sent mark belong to the
          // conversation it was shown in and must not carry over to the same place in another one.
          return (
            <div key={`${conversationId ?? ""}:${i}`} className={user ? "chat-row chat-row--user" : "chat-row chat-row--assistant"}>
              {/* A message of uploads alone shows its badges without an empty bubble. */}
              {(message.content || (user && !hasUploads) || (!user && images.length === 0 && !card)) && (
                <div className={user ? "bubble-user chat-bubble--user" : "bubble-assistant chat-bubble--assistant"}>
                  <ChatMarkdown content={message.content} variant={user ? "user" : "assistant"} tone="chat" sources="domain" streaming={last && busy} />
                </div>
              )}
              {images.map((a) => (
                <GeneratedImage key={String(a.id)} id={String(a.id)} title={typeof a.title === "string" ? a.title : ""} load={loadImage} onOpen={onOpenImage} />
              ))}
              {documents.length > 0 && (
                <div className="chat-badges">
                  {documents.map((a) => (
                    <button
                      key={String(a.id)}
                      type="button"
                      className="chat-badge chat-document-chip"
                      data-testid="document-chip"
                      onClick={() => onOpenDocument?.({ ...a })}
                    >
                      {typeof a.title === "string" && a.title ? a.title : attachmentTexts(t.code).document}
                    </button>
                  ))}
                </div>
              )}
              {maps.length > 0 && (
                <div className="chat-badges">
                  {maps.map((a) => (
                    <button key={String(a.id)} type="button" className="chat-badge chat-map-chip" data-testid="map-chip" onClick={() => onOpenMap?.({ ...a })}>
                      {typeof a.title === "string" && a.title ? a.title : t.mapPanelTitle}
                    </button>
                  ))}
                </div>
              )}
              {card && (
                <div className="chat-task-card" data-testid="task-card" data-status={card.status ?? ""}>
                  <span className="chat-badge">{agentText(t.code, statusTextKey(card.status))}</span>
                  {card.result ? <ChatMarkdown content={String(card.result)} variant="assistant" tone="chat" sources="domain" /> : null}
                </div>
              )}
              {user && (hasAttachment(message, "video") || hasAttachment(message, "transcription")) && (
                <div className="chat-badges">
                  {hasAttachment(message, "video") && <span className="chat-badge chat-badge--upload">{t.chatFileBadgeVideo}</span>}
                  {hasAttachment(message, "transcription") && <span className="chat-badge chat-badge--upload">{t.chatFileBadgeTranscription}</span>}
                </div>
              )}
              {!user && (message.activity || message.turn) && (
                <ActivityPanel
                  items={message.activity ?? []}
                  working={last && busy}
                  locale={activityLocale(t.code)}
                  turn={message.turn}
                  todos={message.todos}
                  todosLabel={WORKSPACE_TEXTS[activityLocale(t.code)].todosLabel}
                />
              )}
              {message.content && <MessageCopyRow text={message.content} align={user ? "end" : "start"} />}
              {shouldShowFollowups(message.followups, i === lastIndex, busy) && (
                <FollowupsCard
                  followups={message.followups!}
                  onSend={(text) => onFollowup?.(text)}
                  onCloseTask={() => onCloseTask?.()}
                  disabled={busy}
                  labels={texts.followups}
                />
              )}
              {questions && shouldShowQuestions(questions, i === lastIndex, busy) && (
                <QuestionsCard asked={{ questions }} onSend={(text) => onFollowup?.(text)} es={t.code === "es"} labels={texts.questions} />
              )}
              {questions && questions.length > 0 && next?.role === "user" && (
                <AnsweredQuestionsRecord asked={{ questions }} answers={parseAnswers(questions, next.content)} unanswered={texts.questions.noAnswer} />
              )}
              {retry !== null && (
                <button type="button" className="glass-btn chat-retry" onClick={() => onRetry?.(retry)}>
                  {t.retryAnswer}
                </button>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
});
