// Finds code that users type or paste without fences. Every rule looks at one line with
// patterns free of nested repetition, so a paste of many thousand lines is classified in time
// proportional to its length. Within a line, no two neighbouring repetitions may take the same
// characters (as in \s*\{?\s* or a name followed by [^={]*): on a long line that fails, the engine
// would try every way of sharing the line between them, which is quadratic in the line's length.

export type LineKind = "code" | "prose" | "neutral" | "blank";
export interface LineClass {
  kind: LineKind;
  strong: boolean;
}
export interface CodeRun {
  start: number;
  end: number;
}

export const SHELL_COMMANDS: ReadonlySet<string> = new Set(
  (
    "cd git npm npx pnpm yarn bun deno pip pip3 pipx python python3 py node cargo rustup rustc docker kubectl helm " +
    "curl wget ffmpeg ffprobe yt-dlp winget choco scoop sudo apt apt-get brew mkdir rmdir rm cp mv ls chmod chown ssh " +
    "scp rsync tar unzip dotnet javac gcc g++ clang cmake gradle mvn gcloud aws az terraform uvicorn pytest tsc vite " +
    "maturin conda powershell pwsh cmd wsl expo eas flutter adb"
  ).split(" "),
);

export const AMBIGUOUS_COMMANDS: ReadonlySet<string> = new Set("echo cat set export source make go find grep java kill touch dir type start open".split(" "));

export const FUNCTION_WORDS: ReadonlySet<string> = new Set(
  (
    "es el la los las de del que y o en un una con por para no se me lo le al mi tu su muy pero como " +
    "is the a an and or of to in it my your not very so but for with this that are was"
  ).split(" "),
);

const SYMBOLS = new Set(["{", "}", "(", ")", "[", "]", ";", "=", "<", ">", "$", "\\", "|", "`"]);

export function symbolCount(line: string): number {
  let n = 0;
  for (const ch of line) if (SYMBOLS.has(ch)) n++;
  return n;
}

const LETTER_PAIR = /\p{L}\p{L}/u;

// A line's tokens are its runs of non-blanks. They are read one at a time and only as far as a rule
// needs: a long line held as an array of its tokens costs more than its length.
const TOKEN = /\S+/g;

function firstToken(line: string): string | undefined {
  return /\S+/.exec(line)?.[0];
}

function someToken(line: string, test: (token: string, index: number) => boolean): boolean {
  let index = 0;
  for (const m of line.matchAll(TOKEN)) if (test(m[0], index++)) return true;
  return false;
}

// Counts stop at atMost.
function tokenCount(line: string, atMost: number): number {
  let n = 0;
  someToken(line, () => ++n >= atMost);
  return n;
}

function wordTokenCount(line: string, atMost: number): number {
  let n = 0;
  someToken(line, (token) => LETTER_PAIR.test(token) && ++n >= atMost);
  return n;
}

function hasWordToken(line: string): boolean {
  return wordTokenCount(line, 1) > 0;
}

const SHELL_SIGNALS: RegExp[] = [/\s--?\p{L}/u, /[\\/~]/, /["'`]/, /\|/, /\s>/, /=/, /\$\w/, /&&/, /\.exe\b/i];

function hasShellSignal(line: string): boolean {
  return SHELL_SIGNALS.some((re) => re.test(line));
}

const QUOTED = /"[^"]*"|'[^']*'/g;

export function isShellCommandLine(line: string): boolean {
  const first = firstToken(line);
  if (first === undefined || !(SHELL_COMMANDS.has(first) || AMBIGUOUS_COMMANDS.has(first))) return false;
  if (someToken(line.replace(QUOTED, " "), (t, index) => index > 0 && FUNCTION_WORDS.has(t.toLowerCase()))) return false;
  if (SHELL_COMMANDS.has(first)) {
    return hasShellSignal(line) || (tokenCount(line, 5) <= 4 && !/\p{L}[.?!]$/u.test(line.trim()));
  }
  return tokenCount(line, 2) >= 2 && hasShellSignal(line);
}

export function isProseLine(line: string): boolean {
  const t = line.trim();
  if (/^(?:[-*•]|\d+[.)])\s+\S/.test(t)) return true;
  if (t.includes("¿") || t.includes("¡")) return true;
  const symbols = symbolCount(t);
  if (symbols > 1) return false;
  const words = wordTokenCount(t, 4);
  if (words >= 4) return true;
  return words >= 2 && symbols === 0 && /[.?!:,]$/.test(t);
}

export function isPlainWordsLine(line: string): boolean {
  if (/^\s/.test(line)) return false;
  if (/^(?:#|\/\/|--|::)/.test(line) || /^rem(?:\s|$)/i.test(line)) return false;
  if (symbolCount(line) > 0) return false;
  const first = firstToken(line) ?? "";
  if (SHELL_COMMANDS.has(first) || AMBIGUOUS_COMMANDS.has(first)) return false;
  return wordTokenCount(line, 2) >= 2;
}

const PROMPT = /^\s*(?:\$|>>>|PS [A-Za-z]:\\[^>]*>|[A-Za-z]:\\[^>]*>)\s+\S/;

const STRONG_SHAPES: RegExp[] = [
  /^\s*#!\//,
  PROMPT,
  /^\s*\.{1,2}[\\/][\w.-]/,
  /^\s*[A-Z][a-z]+-[A-Z][A-Za-z]*/,
  /^\s*\$[A-Za-z_][\w.]*\s*[+-]?=/,
  /^\s*import\s.*\sfrom\s+["']/,
  /^\s*import\s+[\w.]+(?:\s+as\s+\w+)?\s*$/,
  /^\s*from\s+[\w.]+\s+import\s/,
  /^\s*(?:async\s+)?def\s+\w+\s*\(/,
  /^\s*(?:export\s+)?(?:default\s+)?(?:async\s+)?function(?:\s*\*)?\s*[\w$]+\s*\(/,
  // The name holds a word character (one of only "$" signs has no word boundary after it).
  /^\s*(?:export\s+)?(?:abstract\s+)?class\s+(?:[A-Za-z_]|\$+\w)[^:({]*[:({]/,
  /^\s*(?:export\s+)?(?:const|let|var)\s+[\w$]+\s*=/,
  /^\s*(?:export\s+)?(?:interface|type|enum)\s+[A-Za-z_$][^={]*[={]/,
  /^\s*#include\s*[<"]/,
  /^\s*(?:public|private|protected|internal)\s/,
  /^\s*(?:SELECT\s|INSERT\s+INTO\s|UPDATE\s|DELETE\s+FROM\s|CREATE\s+(?:UNIQUE\s+)?(?:TABLE|INDEX|VIEW)\s|ALTER\s+TABLE\s|DROP\s+TABLE\s)/,
  /^\s*<(?:!--|[A-Za-z!/?])/,
  /^\s*(?:if|elif|while|for|switch)\s*\(.*\)\s*(?:\{\s*)?$/,
  /^\s*(?:else|try|finally)\s*[:{]\s*$/,
  /^\s*(?:except|catch)\b.*[:{]\s*$/,
];

const COMPARISON = /==|!=|<=|>=|\sin\s|\snot\s|\sis\s/;

function isConditionWithColon(line: string): boolean {
  return /^\s*(?:if|elif|while|for)\s/.test(line) && /:\s*$/.test(line) && COMPARISON.test(line);
}

const WEAK_SHAPES: RegExp[] = [
  /^[\s{}()[\]<>;,]+$/,
  /^\s*["'][^"']*["']\s*:\s*\S/,
  /^\s*[A-Za-z_$][\w$.]*\(.*\)\s*(?:;\s*)?$/,
  /^\s*\.[A-Za-z_$][\w$]*\(/,
  /^\s*(?:\/\/|\/\*|\*\/)/,
];

const LATE_WEAK_SHAPES: RegExp[] = [
  /^\s*[\w$.[\]]+\s*(?:=|\+=|-=|\*=|\/=|:=|\?\?=)\s*(?:["'`\d[{($]|[\w$.]+\()/,
  /=>\s*(?:\{\s*)?$/,
  /\):\s*$/,
  /\{\s*$/,
  /^\s+return\b/,
];

export function classifyLine(line: string): LineClass {
  if (line.trim() === "") return { kind: "blank", strong: false };
  if (isShellCommandLine(line) || STRONG_SHAPES.some((re) => re.test(line)) || isConditionWithColon(line)) {
    return { kind: "code", strong: true };
  }
  const weak = { kind: "code" as const, strong: false };
  if (WEAK_SHAPES.some((re) => re.test(line))) return weak;
  if (isProseLine(line)) return { kind: "prose", strong: false };
  const symbols = symbolCount(line);
  if (/;\s*$/.test(line) && symbols >= 2) return weak;
  if (LATE_WEAK_SHAPES.some((re) => re.test(line))) return weak;
  if (/^(?: {2,}|\t)/.test(line) && symbols >= 1) return weak;
  return { kind: "neutral", strong: false };
}

export function findCodeRuns(lines: string[]): CodeRun[] {
  const classes = lines.map(classifyLine);
  const worded = lines.map(hasWordToken);
  // Prefix counts answer "is there a word token outside this run" in constant time.
  const wordedBefore = [0];
  for (const w of worded) wordedBefore.push(wordedBefore[wordedBefore.length - 1] + (w ? 1 : 0));
  const totalWorded = wordedBefore[lines.length];
  const nonBlankTotal = classes.filter((c) => c.kind !== "blank").length;

  const runs: CodeRun[] = [];
  let i = 0;
  while (i < lines.length) {
    if (classes[i].kind !== "code") {
      i++;
      continue;
    }
    const start = i;
    let end = i;
    for (let j = i + 1; j < lines.length; j++) {
      const c = classes[j];
      if (c.kind === "code") end = j;
      else if (c.kind === "prose" || (c.kind === "neutral" && isPlainWordsLine(lines[j]))) break;
    }
    let code = 0;
    let nonBlank = 0;
    let strong = false;
    for (let k = start; k <= end; k++) {
      if (classes[k].kind !== "blank") nonBlank++;
      if (classes[k].kind === "code") {
        code++;
        strong ||= classes[k].strong;
      }
    }
    const wordedInside = wordedBefore[end + 1] - wordedBefore[start];
    const accepted =
      (code >= 2 && code * 2 >= nonBlank && (strong || code >= 3)) || (code === 1 && strong && nonBlankTotal >= 2 && totalWorded - wordedInside > 0);
    if (accepted) runs.push({ start, end });
    i = end + 1;
  }
  return runs;
}

function longestBacktickRun(text: string): number {
  let longest = 0;
  for (const m of text.matchAll(/`{3,}/g)) longest = Math.max(longest, m[0].length);
  return longest;
}

function hasFencedBlock(lines: string[]): boolean {
  const open = lines.findIndex((l) => l.startsWith("```"));
  return open >= 0 && lines.slice(open + 1).some((l) => l.trimEnd() === "```");
}

export function fenceCodeRuns(text: string): string {
  const trimmed = text.trim();
  if (!trimmed) return text;
  if (trimmed.startsWith("```") && trimmed.endsWith("```")) return text;
  const lines = text.split("\n");
  if (hasFencedBlock(lines)) return text;
  const runs = findCodeRuns(lines);
  if (runs.length === 0) return text;
  const out: string[] = [];
  let next = 0;
  for (const run of runs) {
    out.push(...lines.slice(next, run.start));
    const body = lines.slice(run.start, run.end + 1);
    const inner = longestBacktickRun(body.join("\n"));
    const fence = "`".repeat(inner >= 3 ? inner + 1 : 3);
    const language = detectCodeLanguage(body.join("\n")) ?? "";
    out.push(fence + language, ...body, fence);
    next = run.end + 1;
  }
  out.push(...lines.slice(next));
  return out.join("\n");
}

function anyLine(lines: string[], ...patterns: RegExp[]): boolean {
  return lines.some((l) => patterns.some((re) => re.test(l)));
}

function isYaml(lines: string[], text: string): boolean {
  const nonBlank = lines.filter((l) => l.trim() !== "");
  if (nonBlank.length < 2 || /[{};]/.test(text)) return false;
  let indented = false;
  let bareTopKey = false;
  for (const line of nonBlank) {
    const key = /^(\s*)[\w"'.-][\w"' .-]*:(?:\s+\S.*)?\s*$/.exec(line) ?? /^(\s*)[\w"'.-][\w"'.-]*:$/.exec(line);
    const item = /^(\s*)-\s+\S/.exec(line);
    const comment = /^\s*#/.test(line);
    if (!key && !item && !comment) return false;
    const indent = (key ?? item)?.[1].length ?? 0;
    if ((key || item) && indent >= 2) indented = true;
    if (key && indent === 0 && /:\s*$/.test(line)) bareTopKey = true;
  }
  return indented && bareTopKey;
}

const HTML_START = /^<(?:!DOCTYPE|html|head|body|div|span|p|a|ul|li|section|main|button|script|style|template)[\s>/]/i;

export function detectCodeLanguage(text: string): string | null {
  const t = text.trim();
  if (!t) return null;
  const lines = t.split("\n");
  if (t.startsWith("<?xml")) return "xml";
  if (anyLine(lines, /^diff --git /, /^@@ -\d+(?:,\d+)? \+\d+(?:,\d+)? @@/)) return "diff";
  if (anyLine(lines, /^FROM\s+\S/) && anyLine(lines, /^(?:RUN|COPY|ADD|CMD|ENTRYPOINT|WORKDIR|ENV|EXPOSE) /)) return "dockerfile";
  if (anyLine(lines, /^\s*@echo off\s*$/i)) return "batch";
  if (anyLine(lines, /^\s*(?:pub\s+)?fn\s+\w+\s*[(<]/, /^\s*use\s+(?:std|crate)::/, /\blet\s+mut\s+\w/, /^\s*impl\b.*\{\s*$/)) return "rust";
  if (anyLine(lines, /^\s*package\s+\w+\s*$/, /^\s*func\s+(?:\([^)]*\)\s*)?\w+\s*\(/)) return "go";
  if (anyLine(lines, /^\s*using\s+System\b/, /^\s*namespace\s+\w+(?:\.\w+)+/)) return "csharp";
  if (anyLine(lines, /\bpublic\s+(?:static\s+)?(?:final\s+)?(?:class|void|interface)\b/, /System\.out\.print/)) return "java";
  if (isYaml(lines, t)) return "yaml";
  if (!/[{};]/.test(t) && anyLine(lines, /^\s*\[[^\]]+\]\s*$/) && anyLine(lines, /^\s*[\w.-]+\s*=\s*\S/)) return "toml";
  if (HTML_START.test(t)) return "html";
  if (t.startsWith("[") || t.startsWith("{")) {
    try {
      JSON.parse(t);
      return "json";
    } catch {
      // Looks like JSON but is not: the later rules decide.
    }
  }
  if (anyLine(lines, /^\s*(?:SELECT|INSERT\s+INTO|UPDATE|DELETE\s+FROM|CREATE\s+TABLE|ALTER\s+TABLE)\s/i)) return "sql";
  if (anyLine(lines, /^\s*(?:async\s+)?def\s+\w+\s*\(/, /^\s*from\s+[\w.]+\s+import\b/, /^\s*elif\s/, /\bprint\(/, /^\s*import\s+[\w.]+\s*$/)) {
    return "python";
  }
  if (
    anyLine(
      lines,
      /\b(?:const|let|var)\s+[\w$]+\s*=/,
      /=>/,
      /\bconsole\.\w+\(/,
      /\bfunction\b\s*(?:[\w$]+\s*)?\(/,
      /\brequire\(/,
      /^\s*import\s.*\sfrom\s+["']/,
    )
  ) {
    return anyLine(lines, /\binterface\s+\w/, /\btype\s+\w+\s*=/, /:\s*(?:string|number|boolean)\b/) ? "typescript" : "javascript";
  }
  if (anyLine(lines, /^\s*[^{}\s][^{}]*\{\s*$/) && anyLine(lines, /^\s*[\w-]+\s*:[^;]+;\s*$/)) return "css";
  if (anyLine(lines, /\$\w/, /\.(?:exe|ps1)\b/i, /\b(?:Get|Set|New|Remove)-\w/)) return "powershell";
  if (/^#!\S*\b(?:sh|bash)\b/.test(lines[0]) || /^#!\S*env\s+(?:sh|bash)\b/.test(lines[0])) return "bash";
  if (anyLine(lines, /^\s*(?:sudo|apt|apt-get|brew|chmod)\s/)) return "bash";
  return null;
}
