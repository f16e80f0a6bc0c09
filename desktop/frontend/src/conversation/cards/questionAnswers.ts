// The question card's reply as text, read back from a later user message, and when each card shows.
// The reply's wording is what the service reads, so it is fixed in both languages.
import type { ChatQuestion, Followups } from "../../service/chatTypes";

export interface QuestionAnswer {
  /** Chosen option labels, in the order chosen. */
  picked: string[];
  /** Free text typed. */
  other: string;
}

const HEAD = { en: "My answers:", es: "Mis respuestas:" } as const;
const NO_ANSWER = { en: "(no answer)", es: "(sin respuesta)" } as const;
const PREAMBLES = ["Antes de seguir necesito saber:", "Before I go on I need to know:"];

export function emptyAnswer(): QuestionAnswer {
  return { picked: [], other: "" };
}

export function answerText(answer: QuestionAnswer | undefined): string {
  if (!answer) return "";
  const other = answer.other.replace(/\s+/g, " ").trim();
  return [...answer.picked, ...(other ? [other] : [])].join(", ");
}

/** The name a question goes by in the reply: its header, or the question itself. */
export function questionName(q: ChatQuestion): string {
  return q.header || q.question;
}

export function formatAnswers(questions: readonly ChatQuestion[], answers: readonly (QuestionAnswer | undefined)[], spanish: boolean): string {
  const lang = spanish ? "es" : "en";
  const lines: string[] = [HEAD[lang]];
  questions.forEach((q, i) => {
    lines.push(`- ${questionName(q)}: ${answerText(answers[i]) || NO_ANSWER[lang]}`);
  });
  return lines.join("\n");
}

/** One answer text per question, or null when the text is no answer reply. */
export function parseAnswers(questions: readonly ChatQuestion[], text: string): string[] | null {
  const lines = text.replace(/\r\n/g, "\n").split("\n");
  const first = lines[0].trim();
  if (first !== HEAD.en && first !== HEAD.es) return null;
  const pairs = new Map<string, string>();
  for (const line of lines.slice(1)) {
    const m = /^- (.+?): (.*)$/.exec(line.trim());
    if (!m) continue;
    const name = m[1].trim();
    if (!pairs.has(name)) pairs.set(name, m[2].trim());
  }
  return questions.map((q) => {
    const answer = pairs.get(questionName(q).trim()) ?? "";
    return answer === NO_ANSWER.en || answer === NO_ANSWER.es ? "" : answer;
  });
}

interface AskingMessage {
  role: string;
  content: string;
  questions?: readonly ChatQuestion[];
}

/** Whether `message` is the user's reply to the question card of `previous`. */
export function isAnswerReply(previous: AskingMessage | undefined, message: AskingMessage): boolean {
  if (!previous || previous.role !== "assistant" || !previous.questions?.length || message.role !== "user") return false;
  return parseAnswers(previous.questions, message.content) !== null;
}

/** The answer without the question block the service wrote into it. */
export function stripQuestionPreamble(text: string): string {
  for (const marker of PREAMBLES) {
    const at = text.indexOf(marker);
    if (at >= 0) return text.slice(0, at).trimEnd();
  }
  return text;
}

export function shouldShowFollowups(followups: Followups | undefined, isLast: boolean, busy: boolean): boolean {
  if (!followups) return false;
  if (followups.closed) return true;
  return isLast && !busy && (followups.continue || followups.close || followups.suggestions.length > 0);
}

export function shouldShowQuestions(questions: readonly ChatQuestion[] | undefined, isLast: boolean, busy: boolean): boolean {
  return isLast && !busy && (questions?.length ?? 0) > 0;
}
