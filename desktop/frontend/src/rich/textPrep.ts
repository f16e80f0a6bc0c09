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

// Spans left as written, each tried where it can begin so that a long line is read once: inline code,
// <…> autolinks, addresses of any scheme, www. hosts, bare e-mail addresses (as GFM links them),
// internationalised hosts, link destinations and the destinations of link reference definitions.
const KEPT = [
  /(`+)[^`]+\1/,
  /<[A-Za-z][A-Za-z0-9+.-]*:[^\s<>]*>/,
  /<[^\s<>@]+@[^\s<>]+>/,
  /(?<![A-Za-z0-9+.-])[A-Za-z][A-Za-z0-9+.-]*:\/\/[^\s<>]+/,
  /\bwww\.[^\s<>]+/,
  /(?<![-.\w+])[-.\w+]+@[-\w]+(?:\.[-\w]+)+/,
  /(?<!\S)\S*?xn--\S*/,
  /\]\((?:<[^<>\n]*>|[^\s()]*(?:\([^\s()]*\)[^\s()]*)*)/,
];
// A link reference definition: only its destination is kept (see spaceLine). Matched once at the
// start of a line, so it costs one pass whatever the line holds.
const DEFINITION = /^( {0,3}\[[^\]]+\]:[ \t]*)(<[^<>\n]*>|\S+)/;
const DASHES = [
  // Between two non-spaces: a space on each side.
  /(?<both>(?<=\S)(?:[—–]|(?<!-)--(?!-))(?=\S))/,
  // After a word and before a space or the end: a space before.
  /(?<before>(?<=\S)[—–](?=\s|$))/,
  // At the start or after a space and before a word: a space after.
  /(?<after>(?<=^|\s)[—–](?=\S))/,
];
// One pass over the line: a kept span is matched whole before any dash inside it could be, so no
// stand-in text is ever put into the line and nothing in the user's text can be mistaken for one.
const KEPT_OR_DASH = new RegExp([...KEPT, ...DASHES].map((re) => re.source).join("|"), "gi");

function spaceLine(line: string): string {
  // A definition's label is spaced like the labels that use it, or the two would no longer match and
  // the link would show as plain text; its destination is an address and stays as written.
  const definition = DEFINITION.exec(line);
  const keptFrom = definition ? definition[1].length : -1;
  const keptTo = definition ? definition[0].length : -1;
  return line.replace(KEPT_OR_DASH, (m: string, ...rest: unknown[]) => {
    const groups = rest[rest.length - 1] as Record<string, string | undefined>;
    const at = rest[rest.length - 3] as number;
    if (at >= keptFrom && at < keptTo) return m;
    if (groups.both) return ` ${m} `;
    if (groups.before) return ` ${m}`;
    if (groups.after) return `${m} `;
    return m;
  });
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
