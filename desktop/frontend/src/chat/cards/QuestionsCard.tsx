// The questions the assistant asks before it goes on: one page per question (options, several when
// the question allows it, or a typed answer), a review page when there are several, and the reply
// sent as one text.
import "./cards.css";
import { Check } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { QuestionsLabels } from "../../i18n/areas/conversations";
import type { ChatQuestion } from "../../service/chatTypes";
import { CardReply } from "./CardReply";
import { digitOf, isTextField, moveFocus, withModifier } from "./cardKeys";
import { answerText, emptyAnswer, formatAnswers, type QuestionAnswer } from "../../conversation/cards/questionAnswers";

export interface QuestionsCardProps {
  asked: { questions: readonly ChatQuestion[] };
  onSend(text: string): void;
  /** The reply in Spanish. */
  es: boolean;
  labels: QuestionsLabels;
}

export function QuestionsCard({ asked, onSend, es, labels }: QuestionsCardProps) {
  const questions = asked.questions;
  const count = questions.length;
  const [answers, setAnswers] = useState<QuestionAnswer[]>(() => questions.map(emptyAnswer));
  const [page, setPage] = useState(0);
  const sent = useRef(false);
  const card = useRef<HTMLDivElement>(null);
  const review = count > 1 && page === count;
  const answered = (i: number, list = answers) => answerText(list[i]) !== "";
  const tabName = (i: number) => questions[i].header || labels.questionTab(i + 1);

  // A new page takes the focus when the card had it, so the keyboard goes on where the user is; with
  // nothing to focus on the page (a review with no answer yet), the card itself holds it.
  const hadFocus = useRef(false);
  useEffect(() => {
    if (!hadFocus.current) return;
    const first = card.current?.querySelector<HTMLElement>("[data-card-nav]:not(:disabled)");
    (first ?? card.current)?.focus();
  }, [page]);

  const send = (list: QuestionAnswer[]) => {
    if (sent.current) return;
    sent.current = true;
    onSend(formatAnswers(questions, list, es));
  };
  const advance = (list: QuestionAnswer[]) => {
    if (count === 1) return send(list);
    for (let i = page + 1; i < count; i++) if (!answered(i, list)) return setPage(i);
    setPage(count);
  };
  const update = (fn: (a: QuestionAnswer) => QuestionAnswer): QuestionAnswer[] => {
    const next = answers.map((a, i) => (i === page ? fn(a) : a));
    setAnswers(next);
    return next;
  };
  const choose = (label: string) => {
    const q = questions[page];
    if (q.multiSelect) {
      update((a) => ({ ...a, picked: a.picked.includes(label) ? a.picked.filter((p) => p !== label) : [...a.picked, label] }));
      return;
    }
    advance(update(() => ({ picked: [label], other: "" })));
  };
  const submitOther = () => {
    if (!answered(page)) return;
    if (questions[page].multiSelect && count === 1) return send(answers);
    advance(answers);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    hadFocus.current = true;
    if (withModifier(e)) return;
    if (moveFocus(card.current, e)) return void e.preventDefault();
    if (isTextField(e.target)) return;
    if ((e.key === "ArrowLeft" || e.key === "ArrowRight") && count > 1) {
      e.preventDefault();
      setPage((p) => Math.max(0, Math.min(count, p + (e.key === "ArrowRight" ? 1 : -1))));
      return;
    }
    const digit = digitOf(e);
    if (digit !== null && !review && digit <= questions[page].options.length) {
      e.preventDefault();
      choose(questions[page].options[digit - 1].label);
    }
  };

  const q = review ? null : questions[page];
  return (
    <div className="chat-card chat-questions" data-testid="questions" ref={card} tabIndex={-1} onKeyDown={onKeyDown} onFocus={() => (hadFocus.current = true)}>
      {count > 1 ? (
        <div className="chat-card-tabs" role="tablist">
          {questions.map((_, i) => (
            <button
              key={i}
              type="button"
              role="tab"
              aria-selected={page === i}
              className={answered(i) ? "chat-card-tab chat-card-tab--done" : "chat-card-tab"}
              onClick={() => setPage(i)}
            >
              {answered(i) && <Check size={12} aria-hidden="true" />} {tabName(i)}
            </button>
          ))}
          <button type="button" role="tab" aria-selected={review} className="chat-card-tab" onClick={() => setPage(count)}>
            {labels.sendTab}
          </button>
        </div>
      ) : (
        questions[0].header && <div className="chat-card-heading">{questions[0].header}</div>
      )}
      {q ? (
        <div className="chat-card-page">
          <p className="chat-card-question">{q.question}</p>
          {q.multiSelect && <p className="chat-card-hint">{labels.multiHint}</p>}
          {q.options.length > 0 && (
            <div className="chat-card-choices">
              {q.options.map((o, i) => {
                const chosen = answers[page].picked.includes(o.label);
                return (
                  <button
                    key={o.label}
                    type="button"
                    data-card-nav=""
                    className={chosen ? "chat-card-choice chat-card-choice--chosen" : "chat-card-choice"}
                    aria-pressed={chosen}
                    onClick={() => choose(o.label)}
                  >
                    <span className="chat-card-number">{i + 1}</span>
                    {q.multiSelect && (
                      <span className="chat-card-box" aria-hidden="true">
                        {chosen ? <Check size={12} /> : null}
                      </span>
                    )}
                    <span className="chat-card-label">
                      {o.label}
                      {o.description && <span className="chat-card-description">{o.description}</span>}
                    </span>
                  </button>
                );
              })}
            </div>
          )}
          <CardReply
            value={answers[page].other}
            placeholder={labels.otherPlaceholder}
            sendLabel={labels.send}
            canSend={answered(page)}
            onChange={(other) => update((a) => ({ picked: q.multiSelect ? a.picked : [], other }))}
            onSubmit={submitOther}
          />
        </div>
      ) : (
        <div className="chat-card-page chat-card-review">
          <ul>
            {questions.map((_, i) => (
              <li key={i}>
                <button type="button" className="chat-card-review-row" onClick={() => setPage(i)}>
                  <span className="chat-card-review-name">{tabName(i)}</span>
                  <span className="chat-card-review-answer">{answerText(answers[i]) || labels.noAnswer}</span>
                </button>
              </li>
            ))}
          </ul>
          <button
            type="button"
            className="glass-btn chat-card-send"
            data-card-nav=""
            disabled={!answers.some((_, i) => answered(i))}
            onClick={() => send(answers)}
          >
            {labels.sendAnswers}
          </button>
        </div>
      )}
    </div>
  );
}
