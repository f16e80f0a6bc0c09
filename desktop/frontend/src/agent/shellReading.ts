// A shell command read as bash reads it, the way the back end's command guard reads it: split into
// the simple commands it runs (after ";", "&", "|", line breaks, in brackets, substitutions and
// backquotes), each word with its quotes and backslashes removed, and the program named by its base
// name once assignments, reserved words and wrappers are passed over. What the reading passes over is
// the guard's own table, shared with it.

import table from "./shellReading.json";

export interface ShellWord {
  text: string;
  /** Part of it is only known once the shell has run something (a substitution, a variable). */
  opaque: boolean;
}

export interface SimpleCommand {
  words: ShellWord[];
  redirections: { op: string; target: ShellWord }[];
}

interface Wrapper {
  valued: string[];
  operands: number;
  assignments: boolean;
  /** Its option whose value is a command line it splits and runs (env -S), short and long. */
  commandLine?: [string, string];
}

interface WrapperRow {
  names: string[];
  valued: string[];
  operands?: number;
  assignments?: boolean;
  commandLine?: string[];
}

const PASSED_OVER = new Set<string>(table.passedOver);
// The guard's wrappers and, for the page's reading only, more that its contract leaves to the page.
const WRAPPERS = new Map<string, Wrapper>(
  ([...table.wrappers, ...table.pageWrappers] as WrapperRow[]).flatMap((row) =>
    row.names.map((name): [string, Wrapper] => [
      name,
      {
        valued: row.valued,
        operands: row.operands ?? 0,
        assignments: row.assignments === true,
        ...(row.commandLine ? { commandLine: [row.commandLine[0], row.commandLine[1]] as [string, string] } : {}),
      },
    ]),
  ),
);

const isIdentStart = (c: string) => /^[A-Za-z_]$/.test(c);
const isIdentChar = (c: string) => /^[A-Za-z0-9_]$/.test(c);

class Reader {
  private i = 0;
  private readonly commands: SimpleCommand[] = [];
  private pending: { delimiter: string; stripTabs: boolean; expands: boolean }[] = [];

  constructor(private readonly s: string) {}

  read(): SimpleCommand[] {
    this.list("");
    return this.commands;
  }

  private at(k: number): string {
    return this.s[k] ?? "";
  }

  // A here-document's body is data; only the substitutions of one with an unquoted delimiter run.
  private hereDocumentBodies(): void {
    const docs = this.pending;
    this.pending = [];
    for (const doc of docs) {
      while (this.i < this.s.length) {
        const nl = this.s.indexOf("\n", this.i);
        const lineEnd = nl < 0 ? this.s.length : nl;
        let line = this.s.slice(this.i, lineEnd);
        if (doc.stripTabs) line = line.replace(/^\t+/, "");
        if (line === doc.delimiter) {
          this.i = lineEnd + 1;
          break;
        }
        let k = this.i;
        let nested = false;
        while (doc.expands && k < lineEnd && !nested) {
          if (this.s[k] === "\\") k += 2;
          else if (this.s[k] === "`" || (this.s[k] === "$" && this.at(k + 1) === "(")) {
            const back = this.s[k] === "`";
            this.i = k + (back ? 1 : 2);
            this.list(back ? "`" : ")");
            nested = true;
          } else k++;
        }
        if (!nested) this.i = lineEnd + 1;
      }
    }
  }

  private list(stop: string): void {
    let cmd: SimpleCommand = { words: [], redirections: [] };
    let word: ShellWord & { quoted: boolean } = { text: "", opaque: false, quoted: false };
    let inWord = false;
    let redirect: string | null = null;
    const endWord = () => {
      if (!inWord) return;
      if (redirect === "<<" || redirect === "<<-") this.pending.push({ delimiter: word.text, stripTabs: redirect === "<<-", expands: !word.quoted });
      const w = { text: word.text, opaque: word.opaque };
      if (redirect !== null) cmd.redirections.push({ op: redirect, target: w });
      else cmd.words.push(w);
      redirect = null;
      word = { text: "", opaque: false, quoted: false };
      inWord = false;
    };
    const endCommand = () => {
      endWord();
      if (cmd.words.length || cmd.redirections.length) this.commands.push(cmd);
      cmd = { words: [], redirections: [] };
    };
    while (this.i < this.s.length) {
      const c = this.s[this.i];
      if (stop && c === stop) {
        this.i++;
        endCommand();
        return;
      }
      switch (c) {
        case " ":
        case "\t":
        case "\r":
          endWord();
          this.i++;
          break;
        case "&":
          if (this.at(this.i + 1) === ">") {
            endWord();
            this.i += this.at(this.i + 2) === ">" ? 3 : 2;
            redirect = ">";
            break;
          }
          endCommand();
          this.i++;
          break;
        case ";":
        case "|":
        case ")":
          endCommand();
          this.i++;
          break;
        case "\n":
          endCommand();
          this.i++;
          if (this.pending.length) this.hereDocumentBodies();
          break;
        case "(":
          endCommand();
          this.i++;
          this.list(")");
          break;
        case "<":
        case ">": {
          // A number right before the operator names a stream, not a word.
          if (inWord && !word.opaque && /^[0-9]+$/.test(word.text)) {
            word = { text: "", opaque: false, quoted: false };
            inWord = false;
          }
          endWord();
          let j = this.i + 1;
          while (j < this.s.length && "<>&|".includes(this.s[j])) j++;
          if (this.s.slice(this.i, j) === "<<" && this.at(j) === "-") j++;
          redirect = this.s.slice(this.i, j);
          this.i = j;
          break;
        }
        case "#":
          if (inWord) {
            word.text += c;
            this.i++;
          } else {
            while (this.i < this.s.length && this.s[this.i] !== "\n") this.i++;
          }
          break;
        case "\\":
          if (this.i + 1 < this.s.length && this.at(this.i + 1) !== "\n") {
            word.text += this.s[this.i + 1];
            word.quoted = true;
            inWord = true;
          }
          this.i += 2;
          break;
        case "'": {
          const close = this.s.indexOf("'", this.i + 1);
          const end = close < 0 ? this.s.length : close;
          word.text += this.s.slice(this.i + 1, end);
          word.quoted = true;
          inWord = true;
          this.i = end + 1;
          break;
        }
        case '"':
          this.i++;
          this.doubleQuoted(word);
          word.quoted = true;
          inWord = true;
          break;
        case "`":
          this.i++;
          this.list("`");
          word.opaque = true;
          inWord = true;
          break;
        case "$":
          if (this.dollar(word, false)) inWord = true;
          else endWord();
          break;
        default:
          word.text += c;
          inWord = true;
          this.i++;
      }
    }
    endCommand();
  }

  private doubleQuoted(word: ShellWord): void {
    while (this.i < this.s.length && this.s[this.i] !== '"') {
      const c = this.s[this.i];
      if (c === "\\" && this.i + 1 < this.s.length && '$`"\\\n'.includes(this.s[this.i + 1])) {
        if (this.s[this.i + 1] !== "\n") word.text += this.s[this.i + 1];
        this.i += 2;
      } else if (c === "`") {
        this.i++;
        this.list("`");
        word.opaque = true;
      } else if (c === "$") {
        this.dollar(word, true);
      } else {
        word.text += c;
        this.i++;
      }
    }
    this.i++;
  }

  // An expansion at "$"; false for an unquoted $IFS, which splits the word. HOME reads as "~".
  private dollar(word: ShellWord, quoted: boolean): boolean {
    const next = this.at(this.i + 1);
    if (next === "(") {
      this.i += 2;
      this.list(")");
      word.opaque = true;
      return true;
    }
    if (next === "'" && !quoted) {
      this.i += 2;
      this.ansiCQuoted(word);
      return true;
    }
    if (next === '"' && !quoted) {
      this.i += 2;
      this.doubleQuoted(word);
      return true;
    }
    let name: string;
    let plain = true;
    if (next === "{") {
      const close = this.s.indexOf("}", this.i + 2);
      const end = close < 0 ? this.s.length : close;
      name = this.s.slice(this.i + 2, end);
      this.i = end + 1;
    } else if (isIdentStart(next)) {
      let j = this.i + 1;
      while (j < this.s.length && isIdentChar(this.s[j])) j++;
      name = this.s.slice(this.i + 1, j);
      this.i = j;
    } else if (next && "?#@*!$-0123456789".includes(next)) {
      name = next;
      this.i += 2;
      plain = false;
    } else {
      word.text += "$";
      this.i++;
      return true;
    }
    if (plain && /^HOME(?:$|%%?\/$|:?[-=?])/.test(name)) {
      word.text += "~";
    } else if (plain && name === "IFS" && !quoted) {
      return false;
    } else {
      word.text += `\${${name}}`;
      word.opaque = true;
    }
    return true;
  }

  // $'...' with the escapes of C strings; an escape that makes a NUL ends the string as bash ends it.
  private ansiCQuoted(word: ShellWord): void {
    const start = word.text.length;
    const simple: Record<string, string> = { a: "\x07", b: "\b", e: "\x1b", E: "\x1b", f: "\f", n: "\n", r: "\r", t: "\t", v: "\v" };
    const digits = (base: number, most: number) => {
      let value = 0;
      let n = 0;
      while (n < most && this.i < this.s.length) {
        const v = parseInt(this.s[this.i], base);
        if (Number.isNaN(v)) break;
        value = value * base + v;
        this.i++;
        n++;
      }
      return value;
    };
    while (this.i < this.s.length && this.s[this.i] !== "'") {
      if (this.s[this.i] !== "\\" || this.i + 1 >= this.s.length) {
        word.text += this.s[this.i++];
        continue;
      }
      const e = this.s[this.i + 1];
      this.i += 2;
      if (e in simple) word.text += simple[e];
      else if (e === "x") word.text += String.fromCharCode(digits(16, 2));
      else if (e === "u") word.text += String.fromCodePoint(Math.min(digits(16, 4), 0x10ffff));
      else if (e === "U") word.text += String.fromCodePoint(Math.min(digits(16, 8), 0x10ffff));
      else if (e === "c") word.text += this.i < this.s.length ? String.fromCharCode(this.s.charCodeAt(this.i++) & 0x1f) : "";
      else if (e >= "0" && e <= "7") {
        this.i--;
        word.text += String.fromCharCode(digits(8, 3));
      } else word.text += e;
    }
    const nul = word.text.indexOf("\0", start);
    if (nul >= 0) word.text = word.text.slice(0, nul);
    this.i++;
  }
}

/** The simple commands a shell command runs, nested ones (subshells, substitutions) included. */
export function readShellCommands(command: string): SimpleCommand[] {
  return new Reader(command).read().map((c) => ({ ...c, words: withCommandLines(c.words) }));
}

// The command line a wrapper's option gives as its value (env -S 'rm -rf ~', -S'…', -iS …,
// --split-string=…, a shortened --split …), with where the words after it start.
function commandLineValue(words: ShellWord[], j: number, wrapper: Wrapper): { value: ShellWord; next: number } | null {
  if (!wrapper.commandLine) return null;
  const [short, long] = wrapper.commandLine;
  const { text: t, opaque } = words[j];
  const nextWord = () => (j + 1 < words.length ? { value: words[j + 1], next: j + 2 } : null);
  if (t.startsWith("--")) {
    const eq = t.indexOf("=");
    const name = eq < 0 ? t : t.slice(0, eq);
    if (name.length < 3 || !long.startsWith(name)) return null;
    return eq >= 0 ? { value: { text: t.slice(eq + 1), opaque }, next: j + 1 } : nextWord();
  }
  for (let c = 1; c < t.length; c++) {
    if (t[c] === short[1]) return c + 1 < t.length ? { value: { text: t.slice(c + 1), opaque }, next: j + 1 } : nextWord();
    if (wrapper.valued.includes(`-${t[c]}`)) return null;
  }
  return null;
}

const MOST_COMMAND_LINES = 8;
const CONTROLS: Record<string, string> = { f: "\f", n: "\n", r: "\r", t: "\t", v: "\v" };

// env splits -S's value by rules of its own, not the shell's: only ${NAME} expands, "\_" ends a word
// outside quotes and is a space inside double quotes, "\c" ends the line, a word that begins with "#"
// begins a comment, and within single quotes only "\\" and "\'" are escapes. The value is written
// here as shell text of the same words, so that the one reader of words judges them.
function envSplitAsShell(s: string): string {
  let out = "";
  let word = false;
  let open = false;
  let quote = "";
  const begin = () => {
    if (word) return;
    out += `${out ? " " : ""}''`;
    word = true;
  };
  const close = () => {
    if (open) out += "'";
    open = false;
  };
  const literal = (c: string) => {
    begin();
    if (!open) out += "'";
    open = true;
    out += c === "'" ? "'\\''" : c;
  };
  const end = () => {
    close();
    word = false;
  };
  for (let i = 0; i < s.length; i++) {
    const c = s[i];
    if (quote === "'") {
      if (c === "'") quote = "";
      else if (c === "\\" && (s[i + 1] === "\\" || s[i + 1] === "'")) literal(s[++i]);
      else literal(c);
      continue;
    }
    if (c === "\\") {
      const n = s[++i] ?? "";
      if (n === "c") break;
      if (n === "_") {
        if (quote) literal(" ");
        else end();
      } else if (n) literal(CONTROLS[n] ?? n);
      continue;
    }
    if (c === "$" && s[i + 1] === "{") {
      const shut = s.indexOf("}", i + 2);
      const name = shut < 0 ? "" : s.slice(i + 2, shut);
      begin();
      close();
      // env refuses any other form; a name it would not take is still a value known only when it runs.
      out += `"\${${/^[A-Za-z_]\w*$/.test(name) ? name : "_"}}"`;
      if (shut < 0) break;
      i = shut;
      continue;
    }
    if (quote === '"') {
      if (c === '"') quote = "";
      else literal(c);
    } else if (c === "'" || c === '"') {
      begin();
      quote = c;
    } else if (" \t\n\v\f\r".includes(c)) end();
    else if (c === "#" && !word) break;
    else literal(c);
  }
  close();
  return out;
}

// The words with each command line a wrapper splits and runs put in place of the option that gives it,
// read as the words env splits it into; a command line known only when it runs stays one opaque word.
function withCommandLines(words: ShellWord[], depth = 0): ShellWord[] {
  let k = leadingWords(words, 0);
  while (k < words.length && depth < MOST_COMMAND_LINES) {
    const wrapper = words[k].opaque ? undefined : WRAPPERS.get(programName(words[k].text));
    if (!wrapper) return words;
    let j = k + 1;
    while (j < words.length && words[j].text.length > 1 && words[j].text.startsWith("-")) {
      const line = commandLineValue(words, j, wrapper);
      if (line) {
        const split = line.value.opaque ? [line.value] : readShellCommands(envSplitAsShell(line.value.text)).flatMap((c) => c.words);
        return withCommandLines([...words.slice(0, j), ...split, ...words.slice(line.next)], depth + 1);
      }
      const w = words[j++].text;
      if (w === "--") break;
      if (wrapper.valued.includes(w)) j++;
    }
    if (wrapper.assignments) while (j < words.length && isAssignment(words[j].text)) j++;
    k = leadingWords(words, skipOptions(words, j + wrapper.operands, wrapper.valued));
  }
  return words;
}

export function isAssignment(word: string): boolean {
  return /^[A-Za-z_][A-Za-z0-9_]*\+?=/.test(word);
}

/** The program's name as the guard compares it: the base name, lower-cased, without ".exe". */
export function programName(word: string): string {
  return word
    .slice(word.search(/[^/\\]*$/))
    .toLowerCase()
    .replace(/\.exe$/, "");
}

function skipOptions(words: ShellWord[], k: number, valued: readonly string[]): number {
  while (k < words.length && words[k].text.length > 1 && words[k].text.startsWith("-")) {
    const w = words[k].text;
    k++;
    if (w === "--") break;
    if (valued.includes(w)) k++;
  }
  return k;
}

// Past assignments, reserved words, "function NAME" and "coproc [NAME]".
function leadingWords(words: ShellWord[], from: number): number {
  let k = from;
  while (k < words.length) {
    const w = words[k].text;
    if (w === "function") k += 2;
    else if (w === "coproc") k += k + 2 < words.length && words[k + 2].text === "{" ? 2 : 1;
    else if (isAssignment(w) || PASSED_OVER.has(w)) k++;
    else break;
  }
  return k;
}

/** Where the program of a simple command stands, past assignments, reserved words and wrappers; -1 when there is none. */
export function programIndex(words: ShellWord[], from = 0): number {
  const k = leadingWords(words, from);
  if (k >= words.length) return -1;
  const wrapper = words[k].opaque ? undefined : WRAPPERS.get(programName(words[k].text));
  if (!wrapper) return k;
  let j = skipOptions(words, k + 1, wrapper.valued);
  if (wrapper.assignments) while (j < words.length && isAssignment(words[j].text)) j++;
  // Options may also follow the operands (setarch ARCH -R PROGRAM).
  return programIndex(words, skipOptions(words, j + wrapper.operands, wrapper.valued));
}
