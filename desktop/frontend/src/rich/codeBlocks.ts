// What a fenced block is (code in a language, or instructions written as a code block), its
// label, and the text a copy or a paste should carry.
import type { LocaleStrings } from "../i18n/locale";
import { classifyLine, detectCodeLanguage, isPlainWordsLine, isShellCommandLine } from "./codeDetection";

export interface CodeBlockClass {
  kind: "code" | "instructions";
  language: string;
}

export const LANGUAGE_LABELS: Readonly<Record<string, string>> = {
  powershell: "PowerShell",
  pwsh: "PowerShell",
  ps1: "PowerShell",
  bash: "Bash",
  sh: "Shell",
  shell: "Shell",
  zsh: "Zsh",
  console: "Terminal",
  cmd: "CMD",
  bat: "Batch",
  batch: "Batch",
  python: "Python",
  py: "Python",
  javascript: "JavaScript",
  js: "JavaScript",
  jsx: "JSX",
  typescript: "TypeScript",
  ts: "TypeScript",
  tsx: "TSX",
  json: "JSON",
  jsonc: "JSON",
  yaml: "YAML",
  yml: "YAML",
  toml: "TOML",
  xml: "XML",
  ini: "INI",
  html: "HTML",
  css: "CSS",
  scss: "SCSS",
  sql: "SQL",
  graphql: "GraphQL",
  rust: "Rust",
  rs: "Rust",
  go: "Go",
  java: "Java",
  kotlin: "Kotlin",
  c: "C",
  cpp: "C++",
  "c++": "C++",
  csharp: "C#",
  cs: "C#",
  php: "PHP",
  ruby: "Ruby",
  rb: "Ruby",
  lua: "Lua",
  dockerfile: "Dockerfile",
  docker: "Dockerfile",
  markdown: "Markdown",
  md: "Markdown",
  diff: "Diff",
};

const UNDECLARED = new Set(["", "text", "txt", "plaintext", "plain", "md", "markdown"]);
const UNLABELLED = new Set(["", "text", "plaintext", "txt"]);
const PROMPT_LINE = /^\s*(?:\$|PS [A-Za-z]:\\[^>]*>|[A-Za-z]:\\[^>]*>)\s+\S/;

export function classifyCodeBlock(text: string, declaredLanguage?: string | null): CodeBlockClass {
  const declared = (declaredLanguage ?? "").trim();
  if (!UNDECLARED.has(declared.toLowerCase())) return { kind: "code", language: declared };
  const lines = text.split("\n").filter((l) => l.trim() !== "");
  if (lines.length === 0) return { kind: "code", language: "" };
  const prose = lines.filter((l) => {
    const c = classifyLine(l);
    return c.kind === "prose" || (c.kind === "neutral" && isPlainWordsLine(l.trimStart()));
  }).length;
  if (prose >= lines.length * 0.6) return { kind: "instructions", language: "" };
  const detected = detectCodeLanguage(text);
  if (detected) return { kind: "code", language: detected };
  const commands = lines.filter((l) => isShellCommandLine(l) || PROMPT_LINE.test(l)).length;
  if (commands >= lines.length * 0.5) return { kind: "code", language: "console" };
  return { kind: "code", language: "" };
}

export function codeBlockLabel(block: CodeBlockClass, t: LocaleStrings): string {
  if (block.kind === "instructions") return t.chatInstructionsLabel;
  const key = block.language.toLowerCase();
  const label = LANGUAGE_LABELS[key] ?? (UNLABELLED.has(key) ? "" : block.language);
  return label || t.chatCodeLabel;
}

const FENCE_MARKER = /^`{3,}[A-Za-z0-9+-]*$/;
const BARE_LANGUAGE_WORDS = new Set("powershell pwsh bash sh zsh shell cmd batch python py javascript js typescript ts json sql text html css".split(" "));
const WHOLE_FENCED_BLOCK = /^(`{3,})[^\n`]*\n([\s\S]*?)\n?\1$/;

function isWrapperLine(line: string): boolean {
  const t = line.trim();
  return FENCE_MARKER.test(t) || BARE_LANGUAGE_WORDS.has(t.toLowerCase());
}

/**
 * A pasted or copied block as its lines alone: no byte-order mark, LF line ends, no surrounding fence
 * and no lines that only name a language; empty when nothing else was there.
 */
export function unfencePastedText(text: string): string {
  let out = text.replace(/^\uFEFF/, "").replace(/\r\n/g, "\n");
  const whole = WHOLE_FENCED_BLOCK.exec(out.trim());
  if (whole) out = whole[2];
  // Only the lines at either end are looked at, so the text is not split into lines: a paste of many
  // thousand lines would otherwise be held as an array of them, and its cost grow faster than its length.
  let begin = 0; // where the first kept line starts
  let finish = out.length; // where the last kept line ends
  for (;;) {
    const nl = out.indexOf("\n", begin);
    if (!isWrapperLine(out.slice(begin, nl === -1 ? out.length : nl))) break;
    if (nl === -1) return "";
    begin = nl + 1;
  }
  // The first kept line is no wrapper, so this stops at it at the latest.
  for (;;) {
    const nl = finish > 0 ? out.lastIndexOf("\n", finish - 1) : -1;
    if (nl < begin || !isWrapperLine(out.slice(nl + 1, finish))) break;
    finish = nl;
  }
  // The trailing run is looked for only where a run of line breaks begins: tried at every break of a
  // long run, the search would be quadratic in its length.
  return out
    .slice(begin, finish)
    .replace(/^\n+/, "")
    .replace(/(?<!\n)\n+$/, "");
}

export interface PasteResult {
  next: string;
  caret: number;
}

export function pasteAsCode(current: string, selectionStart: number, selectionEnd: number, pasted: string): PasteResult {
  const inserted = unfencePastedText(pasted) || pasted;
  const from = Math.max(0, Math.min(selectionStart, selectionEnd, current.length));
  const to = Math.min(current.length, Math.max(selectionStart, selectionEnd));
  return { next: current.slice(0, from) + inserted + current.slice(to), caret: from + inserted.length };
}
