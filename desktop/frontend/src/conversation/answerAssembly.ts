// Building the visible answer from streamed pieces: tool-call markup that a model leaks into its
// text is kept out (even when a tag arrives split over several pieces), and pieces that start a
// new sentence right after a finished one get their paragraph break.

const BAR = "[|\\uFF5C]{0,2}";
const DSML_OPEN_SRC = `<${BAR}DSML${BAR}[^>]*>`;
const DSML_CLOSE_SRC = `</${BAR}DSML${BAR}[^>]*>`;
const DSML_OPEN = new RegExp(DSML_OPEN_SRC);
const DSML_CLOSE = new RegExp(DSML_CLOSE_SRC);
const DSML_BLOCK = new RegExp(`${DSML_OPEN_SRC}[\\s\\S]*?${DSML_CLOSE_SRC}`, "g");
const SINGLE_TAGS = new RegExp(`${DSML_OPEN_SRC}|${DSML_CLOSE_SRC}|</?(?:tool_calls|invoke|parameter)\\b[^>]*>`, "g");
const ANY_MARKUP = new RegExp(`${DSML_OPEN_SRC}|${DSML_CLOSE_SRC}|</?(?:tool_calls|invoke|parameter)\\b[^>]*>`);
// The start of a DSML tag whose ">" has not arrived yet: "<", "</", bars, part of "DSML", attributes.
const PARTIAL_TAG_AT_END = /<\/?(?:[|\uFF5C]{0,2}(?:D(?:S(?:M(?:L[^<>]*)?)?)?)?)?$/;

function stripMarkup(text: string, trim: boolean): string {
  // Plain prose passes untouched: collapsing spaces everywhere would flatten code indentation.
  if (!ANY_MARKUP.test(text)) return trim ? text.trim() : text;
  let out = text;
  for (;;) {
    const next = out.replace(DSML_BLOCK, "").replace(SINGLE_TAGS, "");
    if (next === out) break;
    out = next;
  }
  out = out.replace(/[ \t]{2,}/g, " ");
  return trim ? out.trim() : out;
}

/** Removes leaked tool-call markup, complete DSML blocks included, and trims. */
export function stripToolMarkup(text: string): string {
  return stripMarkup(text, true);
}

export class ToolMarkupFilter {
  private held = "";
  private holding = false;

  /** True while text after an opening DSML tag is kept back. */
  get isHolding(): boolean {
    return this.holding || this.held !== "";
  }

  reset(): void {
    this.held = "";
    this.holding = false;
  }

  /**
   * The end of the text: a held beginning of a tag that never completed is plain text and comes
   * out; the rest of an unclosed block stays hidden. The filter starts afresh afterwards.
   */
  flush(): string {
    const rest = this.holding ? "" : this.held;
    this.reset();
    return rest;
  }

  push(piece: string): string {
    const text = this.held + piece;
    this.held = "";
    if (this.holding) {
      const close = DSML_CLOSE.exec(text);
      if (!close) {
        this.held = text;
        return "";
      }
      this.holding = false;
      return this.push(text.slice(close.index + close[0].length));
    }
    const open = DSML_OPEN.exec(text);
    if (open) {
      const rest = text.slice(open.index);
      DSML_CLOSE.lastIndex = 0;
      const closed = DSML_CLOSE.test(rest.slice(open[0].length));
      if (!closed) {
        this.holding = true;
        this.held = rest;
        return stripMarkup(text.slice(0, open.index), false);
      }
    }
    // A tag may still be arriving: keep its beginning back until the next piece shows what it is.
    const partial = PARTIAL_TAG_AT_END.exec(text);
    if (partial && partial[0].length > 0) {
      this.held = partial[0];
      return stripMarkup(text.slice(0, partial.index), false);
    }
    return stripMarkup(text, false);
  }
}

function visible(text: string): boolean {
  return text.trim() !== "";
}

function countOf(text: string, needle: string): number {
  let n = 0;
  for (let i = text.indexOf(needle); i >= 0; i = text.indexOf(needle, i + needle.length)) n++;
  return n;
}

const SENTENCE_END = /[.!?…]$/;
const STARTS_SENTENCE = /^[\p{Lu}¿¡]/u;

export interface JoinedAnswer {
  text: string;
  /** Whether the pending paragraph break was used up by this piece. */
  breakConsumed: boolean;
}

function withBreakBetween(answer: string, piece: string): string {
  const trailing = /\n*$/.exec(answer)![0].length;
  const leading = /^\n*/.exec(piece)![0].length;
  return answer + "\n".repeat(Math.max(0, 2 - trailing - leading)) + piece;
}

/** Joins one piece to the answer so far. */
export function joinAnswerPiece(answer: string, piece: string, pendingBreak: boolean): JoinedAnswer {
  if (pendingBreak && visible(piece) && answer !== "") {
    return { text: withBreakBetween(answer, piece), breakConsumed: true };
  }
  const boldOpen = countOf(answer, "**") % 2 === 1;
  if (SENTENCE_END.test(answer) && STARTS_SENTENCE.test(piece) && !boldOpen) {
    return { text: `${answer}\n\n${piece}`, breakConsumed: false };
  }
  return { text: answer + piece, breakConsumed: false };
}
