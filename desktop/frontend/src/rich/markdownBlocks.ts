// A streamed answer grows at its end, so it is shown as top-level blocks: each finished block is
// parsed once and kept, and only the last, growing one is parsed again per piece. A block ends only
// at a blank line that no construct can reach across; where the text holds something that joins
// blocks far apart (a link or footnote definition, an HTML block that may hold blank lines, a math
// fence written on one line) the answer stays one block, so the shown result is always what parsing
// the whole text gives.

const LINE = /[^\r\n]*(?:\r\n|\r|\n|$)/g;
const BLANK = /^[ \t]*$/;
// An opening or closing fence of code (``` or ~~~) or of display math ($$), up to three spaces in.
const FENCE = /^ {0,3}(`{3,}|~{3,}|\${2,})(.*)$/;
// Lines that a blank line does not end: indented (a list item's or a code block's next part),
// a quote's next line, a list item (a list goes on across blank lines and its looseness is the
// whole list's), a table's or fence's own line inside its block.
const CONTINUES = /^(?:[ \t]|>|[-*+](?:[ \t]|$)|\d{1,9}[.)](?:[ \t]|$))/;
// What can tie blocks together from afar: definitions (links, footnotes) and HTML blocks.
const WHOLE = /\]:|^ {0,3}</m;

interface Fence {
  mark: string;
  length: number;
}

function openFence(line: string, math: boolean): Fence | null | "whole" {
  const m = FENCE.exec(line);
  if (!m) return null;
  const mark = m[1][0];
  if (mark === "$") {
    if (!math) return null;
    // "$$x$$" on one line may be inline math or an opening: only the plain fence is followed.
    return /^\s*$/.test(m[2]) ? { mark, length: m[1].length } : "whole";
  }
  if (mark === "`" && m[2].includes("`")) return null;
  return { mark, length: m[1].length };
}

function closesFence(line: string, fence: Fence): boolean {
  const m = FENCE.exec(line);
  return !!m && m[1][0] === fence.mark && m[1].length >= fence.length && /^\s*$/.test(m[2]);
}

/**
 * The text cut into top-level blocks, each its own text without the blank lines between; parsing
 * each and joining their results gives what parsing the whole gives. One block where that cannot
 * be told line by line.
 */
export function splitMarkdownBlocks(text: string, math: boolean): string[] {
  if (WHOLE.test(text)) return [text];
  const blocks: string[] = [];
  let start = 0;
  // The end of the last line that was not blank, and whether blank lines came since.
  let contentEnd = 0;
  let gap = false;
  let fence: Fence | null = null;
  LINE.lastIndex = 0;
  for (let m = LINE.exec(text); m && m[0] !== ""; m = LINE.exec(text)) {
    const lineStart = m.index;
    const line = m[0].replace(/\r?\n$|\r$/, "");
    if (fence) {
      if (closesFence(line, fence)) fence = null;
      contentEnd = lineStart + line.length;
      continue;
    }
    if (BLANK.test(line)) {
      gap = contentEnd > start;
      continue;
    }
    if (gap && !CONTINUES.test(line)) {
      blocks.push(text.slice(start, contentEnd));
      start = lineStart;
    }
    gap = false;
    const opened = openFence(line, math);
    if (opened === "whole") return [text];
    fence = opened;
    contentEnd = lineStart + line.length;
  }
  blocks.push(text.slice(start));
  return blocks;
}
