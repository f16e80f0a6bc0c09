// Text changes made before markdown rendering. Both leave code and addresses as written: a dash
// pair inside a URL or an "xn--" host is part of the address, and "$" in prices is not math.

const FENCED = /```[\s\S]*?(?:```|$)/g;

/** Runs `change` on the text outside fenced blocks. */
function outsideFences(text: string, change: (part: string) => string): string {
  let out = "";
  let last = 0;
  for (const m of text.matchAll(FENCED)) {
    out += change(text.slice(last, m.index)) + m[0];
    last = m.index + m[0].length;
  }
  return out + change(text.slice(last));
}

// Inline code, autolinks, URLs and internationalised hosts are set aside while dashes are spaced.
const PROTECTED = /(`+)[^`]+\1|<[A-Za-z][A-Za-z0-9+.-]*:[^\s<>]*>|<[^\s<>@]+@[^\s<>]+>|\b(?:https?:\/\/|www\.)[^\s<>]+|(?<!\S)\S*?xn--\S*/gi;
const HOLD_OPEN = "\uE000";
const HOLD_CLOSE = "\uE001";
const HELD = /\uE000(\d+)\uE001/g;

function spaceLine(line: string): string {
  const held: string[] = [];
  let s = line.replace(PROTECTED, (m) => `${HOLD_OPEN}${held.push(m) - 1}${HOLD_CLOSE}`);
  s = s.replace(/(?<=\S)(?:[—–]|(?<!-)--(?!-))(?=\S)/g, " $& ");
  s = s.replace(/(?<=\S)[—–](?=\s|$)/g, " $&");
  s = s.replace(/(?<=^|\s)[—–](?=\S)/g, "$& ");
  return s.replace(HELD, (_m, i: string) => held[Number(i)]);
}

export function spaceDashes(text: string): string {
  return outsideFences(text, (part) =>
    part
      .split("\n")
      .map((line) => (line.trimStart().startsWith("|") || /^\s*-{3,}\s*$/.test(line) ? line : spaceLine(line)))
      .join("\n"),
  );
}

const DISPLAY_MATH = /\$\$([\s\S]+?)\$\$/g;
// An opening "$" before a non-blank, a closing "$" after a non-blank and not before a digit.
const INLINE_MATH = /\$(?=[^\s$])([^$\n]*?[^\s$])\$(?!\d)/g;

export function stripMathDelimiters(text: string): string {
  return outsideFences(text, (part) => part.replace(DISPLAY_MATH, "$1").replace(INLINE_MATH, "$1"));
}
