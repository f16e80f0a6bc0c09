// What of a streamed answer is spoken: the sentences cut from the text as it grows, each made
// speakable (markdown, code, formulas and addresses read badly aloud), and the budget that keeps a
// long answer from being read out whole.

export const SPOKEN_BUDGET = 350;
export const SUMMARY_MAX = 240;

const CLAUSE_FROM = 90;
const HARD_CUT = 140;

/** Where the first sentence of `text` ends (an index after it), or null when it has no end yet. */
export function sentenceEnd(text: string): number | null {
  if (text.trim() === "") return null;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "\n") return i + 1;
    if (c === "." || c === "!" || c === "?") {
      if (i + 1 === text.length) return i + 1;
      // The white space after the mark goes with the sentence.
      let j = i + 1;
      while (j < text.length && /\s/.test(text[j]) && text[j] !== "\n") j++;
      if (j > i + 1) return j;
      if (text[i + 1] === "\n") return i + 2;
    }
  }
  if (text.length >= CLAUSE_FROM) {
    let end = -1;
    for (let i = 0; i < Math.min(text.length - 1, HARD_CUT); i++) {
      if (",;:—-".includes(text[i]) && /\s/.test(text[i + 1]) && i + 1 < HARD_CUT) end = i + 2;
    }
    if (end > 0) return end;
  }
  if (text.length >= HARD_CUT) {
    const blank = text.slice(0, HARD_CUT).lastIndexOf(" ");
    return blank > 0 ? blank + 1 : HARD_CUT;
  }
  return null;
}

/** The finished sentences of `buffer` (blank ones left out) and the unfinished rest. */
export function takeSentences(buffer: string): { sentences: string[]; rest: string } {
  const sentences: string[] = [];
  let rest = buffer;
  for (let end = sentenceEnd(rest); end !== null; end = sentenceEnd(rest)) {
    const sentence = rest.slice(0, end);
    rest = rest.slice(end);
    if (sentence.trim() !== "") sentences.push(sentence);
  }
  return { sentences, rest };
}

/** Three or more lines that start as list items: read out, a list is noise; the chat shows it. */
export function isSpokenList(text: string): boolean {
  return text.split("\n").filter((line) => /^\s*([-*•]|\d)/.test(line)).length >= 3;
}

/** The sentence as it can be read aloud. */
export function speakableText(text: string): string {
  return text
    .replace(/\$\$[\s\S]*?\$\$/g, " ")
    .replace(/\$([^$\n]+)\$/g, "$1")
    .replace(/```[\s\S]*?(```|$)/g, " ")
    .replace(/`([^`\n]*)`/g, "$1")
    .replace(/!\[[^\]]*\]\([^)]*\)/g, " ")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/\b(https?:\/\/|www\.)\S+/gi, " ")
    .replace(/^\s{0,3}#{1,6}\s*/gm, "")
    .replace(/\*\*|__|~~/g, "")
    .replace(/(^|\s)[*_]+|[*_]+(?=\s|$|[.,;:!?])/g, "$1")
    .replace(/^\s*(?:[-*•+]|\d+[.)])\s+/gm, "")
    .replace(/[/\\_#|@=+~<>]/g, " ")
    .replace(/-/g, " ")
    .replace(/[ \t]*\n[ \t]*(?:\n[ \t]*)+/g, ". ")
    .replace(/[ \t]*\n[ \t]*/g, ", ")
    .replace(/\s+/g, " ")
    .trim();
}

/** Too short or too bare to be worth a request: fewer than 3 characters or 3 letters or digits. */
export function tooSmallToSpeak(clean: string): boolean {
  return clean.length < 3 || (clean.match(/[\p{L}\p{N}]/gu)?.length ?? 0) < 3;
}

/** How much of one answer has been spoken: the budget, and the tail that says the rest is in the chat. */
export class SpokenBudget {
  private spoken = 0;
  private tailAdded = false;

  reset(): void {
    this.spoken = 0;
    this.tailAdded = false;
  }

  get exhausted(): boolean {
    return this.spoken >= SPOKEN_BUDGET;
  }

  /** The part of `clean` the budget still allows, with the tail when this one reaches it; "" when none is left. */
  take(clean: string, tail: string): string {
    const left = SPOKEN_BUDGET - this.spoken;
    if (left <= 0) return "";
    const cut = clean.slice(0, left);
    this.spoken += cut.length;
    if (this.spoken >= SPOKEN_BUDGET && !this.tailAdded) {
      this.tailAdded = true;
      return cut.trim() + tail;
    }
    return cut;
  }
}

/** A spoken summary: at most 240 characters, a longer text cut to make room for the tail. */
export function summaryText(text: string, tail: string): string {
  const trimmed = text.trim();
  if (trimmed.length <= SUMMARY_MAX) return trimmed;
  return trimmed.slice(0, SUMMARY_MAX - tail.length) + tail;
}
