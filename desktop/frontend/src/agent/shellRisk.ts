// How much a shell command can change: "read" when it only lists or shows, "system" when it deletes,
// stops or rewrites the system, or writes outside the workspace however it is spelt, "write" for the
// rest. Read from the command as bash reads it (shellReading.ts), with the text a shell, eval or
// PowerShell would run judged as a command of its own.

import type { Risk } from "./actionRisk";
import { programIndex, programName, readShellCommands, type ShellWord, type SimpleCommand } from "./shellReading";
import { isGitRead, readEntersSubmodules } from "./gitReads";
import { isInsideProjectRoot } from "./projectRoot";

const LISTING_FLAGS = new Set(["-a", "-r", "-v", "-l", "--list"]);

const READ_PATTERNS: RegExp[] = [
  /^git (?:status|log|diff|show|branch|remote|tag|rev-parse|ls-files|blame|describe)(?:\s|$)/,
  /^(?:dir|ls|pwd|whoami|hostname|ver|date|tree)(?:\s|$)/,
  /^(?:get-childitem|get-location|get-content|get-item|get-date|get-process|get-command|test-path|resolve-path)(?:\s|$)/,
  /^(?:type|cat|where|where\.exe|which|echo|write-output)(?:\s|$)/,
  /^(?:node|npm|npx|python|py|pip|cargo|rustc|git|dotnet|java|go|deno|bun|pnpm|yarn)\s(?:-v|--version|version)$/,
  /^(?:npm|pnpm|yarn) (?:ls|list|outdated|view|config get)(?:\s|$)/,
  /^pip (?:list|show|freeze)(?:\s|$)/,
  /^cargo (?:tree|metadata)(?:\s|$)/,
];

// A command starts the text, or follows white space, a separator, or a place where PowerShell starts a
// statement: "(", "{" and "=" ($x=rm y runs rm).
const W = "(?:^|[\\s;|&({=])";
const B = "(?=\\s|$)";
const SYSTEM_PATTERNS: RegExp[] = [
  new RegExp(`${W}(?:rm|del|erase|rd|rmdir|remove-item|ri|clear-content|format|diskpart)${B}`),
  new RegExp(`${W}(?:taskkill|stop-process|kill|shutdown|restart-computer|stop-computer|logoff)${B}`),
  new RegExp(`${W}git\\s+(?:push|clean|reset\\s+--hard|checkout\\s+--|restore|rebase|filter-branch)${B}`),
  new RegExp(`${W}(?:npm|pnpm|yarn|cargo|twine|gem|dotnet\\s+nuget)\\s+(?:publish|unpublish|login|adduser|owner)${B}`),
  new RegExp(`${W}(?:reg|schtasks|sc|net|netsh|icacls|takeown|attrib|setx|bcdedit|cipher)(?:\\.exe)?${B}`),
  new RegExp(`${W}(?:set-executionpolicy|invoke-expression|iex|start-process|new-service|set-itemproperty|new-itemproperty)${B}`),
  /(?:invoke-webrequest|iwr|curl|wget|invoke-restmethod|irm)[^|;]*[|;]\s*(?:iex|invoke-expression|sh|bash|powershell|pwsh|cmd)/,
  new RegExp(`${W}(?:powershell|pwsh|cmd)(?:\\.exe)?\\s.*(?:-enc|-encodedcommand|/c\\s+del)`),
  /-(?:recurse|force)\b.*(?:remove|del)|\b(?:remove|del)\b.*-(?:recurse|force)\b/,
];

// The shell reading: programs that delete, stop or rewrite the system however they are spelt
// (/bin/rm, \rm, 'rm', behind sudo or env), and those that do so with certain words.
const SYSTEM_PROGRAMS = new Set([
  "rm",
  "del",
  "erase",
  "rd",
  "rmdir",
  "remove-item",
  "ri",
  "clear-content",
  "format",
  "diskpart",
  "taskkill",
  "stop-process",
  "kill",
  "pkill",
  "killall",
  "shutdown",
  "reboot",
  "poweroff",
  "halt",
  "restart-computer",
  "stop-computer",
  "logoff",
  "reg",
  "schtasks",
  "sc",
  "net",
  "netsh",
  "icacls",
  "takeown",
  "attrib",
  "setx",
  "bcdedit",
  "cipher",
  "set-executionpolicy",
  "invoke-expression",
  "iex",
  "start-process",
  "new-service",
  "set-itemproperty",
  "new-itemproperty",
  "shred",
  "truncate",
  "wipefs",
  "blkdiscard",
  "mkswap",
  "mke2fs",
]);
const MACHINE_STATES = new Set([
  "poweroff",
  "reboot",
  "halt",
  "kexec",
  "soft-reboot",
  "suspend",
  "hibernate",
  "hybrid-sleep",
  "isolate",
  "rescue",
  "emergency",
]);
// loginctl's verbs that end a user's or a session's processes.
const SESSION_ENDS = new Set(["terminate-user", "terminate-session", "kill-user", "kill-session"]);
const FIND_RUNS = new Set(["-exec", "-execdir", "-ok", "-okdir"]);
const SHELLS = new Set(["sh", "bash", "dash", "zsh", "ksh", "mksh", "ash", "yash", "posh", "rbash", "fish", "csh", "tcsh"]);
// Options of those shells that take the next word as their value.
const SHELL_VALUED = new Set(["-o", "+o", "-O", "+O", "-C", "--rcfile", "--init-file", "--init-command"]);
// Where output may go without writing a file.
const NOT_FILES = /^\/dev\/(?:null|stdout|stderr|tty|fd\/\d+)$/;
const XARGS_VALUED = ["-n", "-L", "-P", "-s", "-d", "-E", "-I", "-a", "--max-args", "--max-procs", "--delimiter", "--arg-file"];
const NESTING = 4;

/** Where a shell command runs, for the commands whose risk depends on what they touch. */
export interface ShellPlace {
  projectRoot?: string | null;
  cwd?: unknown;
  foldCase?: boolean;
  /** The repository there names a program that git's reads start (gitReads.ts). */
  repositoryRunsPrograms?: boolean;
}

// A path a command names lies outside the workspace unless it plainly lies inside: a relative one
// when the command runs there and never climbs out; "~", a variable or a substitution never does.
function outsideWorkspace(word: ShellWord, place: ShellPlace): boolean {
  const t = word.text;
  if (word.opaque || t.startsWith("~")) return true;
  if (/^(?:[A-Za-z]:)?[\\/]/.test(t)) return !isInsideProjectRoot(place.projectRoot, t, place.foldCase);
  if (t.split(/[\\/]+/).includes("..")) return true;
  return !isInsideProjectRoot(place.projectRoot, place.cwd, place.foldCase);
}

function isRecursiveFlag(text: string): boolean {
  return text === "--recursive" || /^-[A-Za-z]*R/.test(text);
}

// What a shell runs: its -c text, with the flags combined or apart (bash -lc, sh -ec, fish
// --command=…), an opaque word when the text is only known once something ran; "file" for a script
// file; "stdin" when it reads its script from its input (no operand, or -s).
function shellScript(args: ShellWord[]): ShellWord | "file" | "stdin" {
  let runsText = false;
  let readsInput = false;
  for (let i = 0; i < args.length; i++) {
    const { text: t, opaque } = args[i];
    if (opaque || !/^[-+]/.test(t) || t === "-" || t === "--") {
      if (t === "--" && !opaque) continue;
      return runsText ? args[i] : readsInput || (t === "-" && !opaque) ? "stdin" : "file";
    }
    if (t.startsWith("--command=")) return { text: t.slice("--command=".length), opaque };
    if (t === "--command" || (/^-[A-Za-z]+$/.test(t) && t.includes("c"))) runsText = true;
    if (/^-[A-Za-z]+$/.test(t) && t.includes("s")) readsInput = true;
    if (SHELL_VALUED.has(t) || (/^[-+][A-Za-z]+$/.test(t) && /[oO]$/.test(t) && t.length > 2)) i++;
  }
  return "stdin";
}

// What PowerShell runs: its -Command text (every word after it), "file" for -File or pwsh's first
// operand, "stdin" for -Command - or no command at all, "unknown" for an encoded command.
function powerShellScript(program: string, args: ShellWord[]): ShellWord | "file" | "stdin" | "unknown" {
  for (let i = 0; i < args.length; i++) {
    const { text: t, opaque } = args[i];
    const rest = args.slice(i + 1);
    if (opaque || !/^[-/]/.test(t)) return program === "pwsh" ? "file" : joined(args.slice(i));
    if (/^[-/]c(?:o(?:m(?:m(?:a(?:n(?:d)?)?)?)?)?)?$/i.test(t)) return rest.length === 0 || rest[0].text === "-" ? "stdin" : joined(rest);
    if (/^[-/]f(?:i(?:l(?:e)?)?)?$/i.test(t)) return rest[0]?.text === "-" ? "stdin" : "file";
    if (/^[-/]e(?:c|n[a-z]*)?$/i.test(t)) return "unknown";
    if (
      /^[-/](?:ex|ep|executionpolicy|wd|workingdirectory|configurationname|version|v|inputformat|if|outputformat|of|o|windowstyle|w|settingsfile|custompipename)$/i.test(
        t,
      )
    )
      i++;
  }
  return "stdin";
}

const joined = (words: ShellWord[]): ShellWord => ({ text: words.map((w) => w.text).join(" "), opaque: words.some((w) => w.opaque) });

// The script a shell reads from its input: a here-string's literal text; none to judge (null) from a
// file; "unknown" from a pipe, a here-document or the terminal, which the reading does not see.
function inputScript(input: SimpleCommand | undefined): ShellWord | "unknown" | null {
  const from = input?.redirections.filter((r) => r.op.startsWith("<") && r.op !== "<&") ?? [];
  const last = from[from.length - 1];
  if (!last) return "unknown";
  if (last.op === "<<<") return last.target;
  return last.op === "<" || last.op === "<>" ? null : "unknown";
}

// watch runs its words joined as sh -c text, or with -x as they stand.
function watchCommand(args: ShellWord[]): { words: ShellWord[] } | ShellWord | null {
  let j = 0;
  let exec = false;
  while (j < args.length && /^-./.test(args[j].text) && !args[j].opaque) {
    const t = args[j++].text;
    if (t === "--") break;
    if (t === "--exec" || /^-[a-z]*x/i.test(t)) exec = true;
    if (["--interval", "--equexit"].includes(t) || /^-[a-z]*[nq]$/i.test(t)) j++;
  }
  if (j >= args.length) return null;
  return exec ? { words: args.slice(j) } : joined(args.slice(j));
}

// The text a command runs as a command of its own: a shell's script (-c, a here-string, a pipe),
// eval's words, su -c, script -c, watch, PowerShell's -Command. "unknown" where that text is only
// known when it runs; null where the command runs no such text.
function hiddenScript(program: string, args: ShellWord[], input: SimpleCommand | undefined): ShellWord | "unknown" | null {
  if (SHELLS.has(program)) {
    const script = shellScript(args);
    return script === "file" ? null : script === "stdin" ? inputScript(input) : script;
  }
  if (program === "pwsh" || program === "powershell") {
    const script = powerShellScript(program, args);
    return script === "file" ? null : script === "stdin" ? inputScript(input) : script;
  }
  if (TEXT_INTERPRETERS.some(([name, runsText]) => name.test(program) && runsText(args))) return "unknown";
  switch (program) {
    case "git":
      return gitConfigScript(args);
    case "vim":
    case "vi":
    case "nvim":
    case "ex":
    case "view":
    case "vimdiff":
    case "gvim":
      return vimScript(args);
    case "ssh":
      return sshScript(args);
    case "rsync":
    case "tar":
    case "zip":
      return programOptionScript(program, args);
    case "sg": {
      // sg GROUP [-c] TEXT runs TEXT through the shell.
      const text = args.slice(1).filter((a) => a.text !== "-c");
      return text.length ? joined(text) : null;
    }
    case "tmux":
      return tmuxScript(args);
    case "at":
    case "batch":
      return atScript(args, input);
    case "eval":
      return args.length ? joined(args) : null;
    case "su": {
      const text = optionValues(args, "c", ["--command", "--session-command"], "sgGw");
      return text.length ? text[text.length - 1] : "unknown";
    }
    case "script": {
      const text = optionValues(args, "c", ["--command"], "EIOBTo");
      return text.length ? text[text.length - 1] : "unknown";
    }
  }
  return null;
}

// Interpreters given program text on the command line whose language is not the shell's: what it does
// is not read here, and it may write anywhere.
const TEXT_INTERPRETERS: [RegExp, (args: ShellWord[]) => boolean][] = [
  [/^(?:python[\d.]*|py|pypy[\d.]*)$/, (args) => args.some((a) => /^-[A-Za-z]*c/.test(a.text))],
  [/^(?:node|nodejs|bun|deno)$/, (args) => args.some((a) => /^(?:-[A-Za-z]*[ep]|--eval|--print|eval)(?:=|$)/.test(a.text))],
  [/^(?:perl|ruby)$/, (args) => args.some((a) => /^-[A-Za-z]*[eE]/.test(a.text))],
  [/^php[\d.]*$/, (args) => args.some((a) => /^(?:-[A-Za-z]*[rBRE]|--run|--process-(?:begin|code|end))(?:=|$)/.test(a.text))],
  [/^(?:lua[\d.]*|luajit|r|rscript|tclsh[\d.]*)$/, (args) => args.some((a) => /^-[A-Za-z]*e|^--(?:eval|expr)(?:=|$)/.test(a.text))],
  // awk runs commands through system(), pipes and getline, and writes files with > and >>.
  [/^(?:awk|gawk|mawk|nawk|busybox-awk)$/, (args) => args.some((a) => a.opaque || /system\s*\(|[|>]/.test(a.text))],
];

// Git settings whose value is a program git starts (through the shell), given with -c.
const GIT_PROGRAM_KEYS =
  /^(?:core\.(?:fsmonitor|pager|editor|sshcommand|askpass)|pager\..+|sequence\.editor|diff\.external|diff\..+\.(?:command|textconv)|filter\..+\.(?:clean|smudge|process)|gpg\.(?:.+\.)?program|credential\.helper)$/i;
const GIT_VALUED = new Set(["-C", "-c", "--git-dir", "--work-tree", "--namespace", "--super-prefix", "--config-env", "--exec-path"]);

// Where git's subcommand stands, past its own options.
function gitSubcommandIndex(args: ShellWord[]): number {
  let i = 0;
  while (i < args.length && args[i].text.startsWith("-") && !args[i].opaque) i += GIT_VALUED.has(args[i].text) ? 2 : 1;
  return i;
}

// The shell text git runs for settings given on its command line: an alias to "!text" (with the
// words after it), an alias to another git command, or a program setting.
function gitConfigScript(args: ShellWord[]): ShellWord | "unknown" | null {
  const sub = gitSubcommandIndex(args);
  const texts: ShellWord[] = [];
  for (let i = 0; i < sub; i++) {
    // A setting whose value the environment gives is known only when git runs.
    if (args[i].text.startsWith("--config-env")) return "unknown";
    if (args[i].text !== "-c" || !args[i + 1]) continue;
    const { text, opaque } = args[++i];
    if (opaque) return "unknown";
    const eq = text.indexOf("=");
    const key = eq < 0 ? text : text.slice(0, eq);
    const value = eq < 0 ? "" : text.slice(eq + 1);
    if (/^core\.hookspath$/i.test(key)) return "unknown";
    if (GIT_PROGRAM_KEYS.test(key) && value) texts.push({ text: value.replace(/^!/, ""), opaque: false });
    const alias = /^alias\.(.+)$/i.exec(key);
    if (alias && args[sub] && alias[1].toLowerCase() === args[sub].text.toLowerCase()) {
      const rest = args.slice(sub + 1);
      texts.push(
        value.startsWith("!") ? joined([{ text: value.slice(1), opaque: false }, ...rest]) : joined([{ text: `git ${value}`, opaque: false }, ...rest]),
      );
    }
  }
  return texts.length ? joined(texts.map((t) => ({ ...t, text: `${t.text};` }))) : null;
}

// The shell text an editor's start-up commands run (-c, +cmd, --cmd): what follows a "!", or unknown
// where a command reaches the system some other way.
function vimScript(args: ShellWord[]): ShellWord | "unknown" | null {
  const commands = [...optionValues(args, "c", ["--cmd"]), ...args.filter((a) => a.text.startsWith("+")).map((a) => ({ ...a, text: a.text.slice(1) }))];
  if (args.some((a) => a.text === "-S")) return "unknown";
  const texts: ShellWord[] = [];
  for (const c of commands) {
    if (c.opaque) return "unknown";
    const bang = c.text.indexOf("!");
    if (bang >= 0) texts.push({ text: c.text.slice(bang + 1), opaque: false });
    else if (/\b(?:system|systemlist|term|terminal|py\w*|lua|perl|ruby|exe\w*|call|so\w*)\b/i.test(c.text)) return "unknown";
  }
  return texts.length ? joined(texts.map((t) => ({ ...t, text: `${t.text};` }))) : null;
}

const SSH_VALUED = "BbcDEeFIiJLlmOoPpQRSWw";
// ssh's settings whose value is shell text it runs on this computer.
const SSH_LOCAL_COMMANDS = /^(?:proxycommand|localcommand|knownhostscommand)\s*[=\s]\s*(.*)$/is;

// The command ssh has the far side's shell run (the words after the host), and what its -o settings
// have the shell on this side run.
function sshScript(args: ShellWord[]): ShellWord | "unknown" | null {
  const texts: ShellWord[] = [];
  let i = 0;
  while (i < args.length && args[i].text.startsWith("-") && !args[i].opaque) {
    const t = args[i++].text;
    if (t === "--") break;
    const setting = t === "-o" ? args[i] : t.startsWith("-o") ? { ...args[i - 1], text: t.slice(2) } : null;
    const local = setting ? SSH_LOCAL_COMMANDS.exec(setting.text) : null;
    if (setting?.opaque) return "unknown";
    if (local && local[1].toLowerCase() !== "none") texts.push({ text: local[1], opaque: false });
    if (t.length === 2 && SSH_VALUED.includes(t[1])) i++;
  }
  const rest = args.slice(i + 1);
  if (rest.length) texts.push(joined(rest));
  return texts.length ? joined(texts.map((t) => ({ ...t, text: `${t.text};` }))) : null;
}

// The command lines rsync, tar and zip start: rsync's remote shell (-e), tar's filter and compressor
// programs and checkpoint actions, zip's test command.
function programOptionScript(program: string, args: ShellWord[]): ShellWord | null {
  let texts: ShellWord[] = [];
  if (program === "rsync") texts = optionValues(args, "e", ["--rsh"], "BfTM");
  if (program === "tar") {
    texts = optionValues(args, "IF", ["--to-command", "--use-compress-program", "--info-script", "--new-volume-script"], "fCbTXgKNLVH");
    texts.push(...optionValues(args, "", ["--checkpoint-action"]).map((a) => ({ ...a, text: a.text.replace(/^exec=/, "") })));
  }
  if (program === "zip") {
    texts = args.flatMap((a, i) =>
      a.text === "-TT" || a.text === "--unzip-command"
        ? args[i + 1]
          ? [args[i + 1]]
          : []
        : a.text.startsWith("--unzip-command=")
          ? [{ ...a, text: a.text.slice(16) }]
          : [],
    );
  }
  return texts.length ? joined(texts.map((t) => ({ ...t, text: `${t.text};` }))) : null;
}

// tmux's commands that run shell text, with their options that take a value.
const TMUX_RUNS: Record<string, string> = {
  "new-session": "ceFfnstxy",
  new: "ceFfnstxy",
  "new-window": "ceFnt",
  neww: "ceFnt",
  "split-window": "ceFltp",
  splitw: "ceFltp",
  "respawn-pane": "cet",
  respawnp: "cet",
  "respawn-window": "cet",
  respawnw: "cet",
  "run-shell": "cdt",
  run: "cdt",
  "display-popup": "bcdehsStTwxy",
  popup: "bcdehsStTwxy",
  "if-shell": "t",
  if: "t",
  "pipe-pane": "t",
  pipep: "t",
};

function tmuxScript(args: ShellWord[]): ShellWord | "unknown" | null {
  let i = 0;
  let text: ShellWord | null = null;
  while (i < args.length && args[i].text.startsWith("-") && !args[i].opaque) {
    const t = args[i++].text;
    if (t === "-c" && args[i]) text = args[i];
    if (/^-[cfLST]$/.test(t)) i++;
  }
  if (text) return text;
  const sub = args[i]?.text ?? "";
  const valued = Object.prototype.hasOwnProperty.call(TMUX_RUNS, sub) ? TMUX_RUNS[sub] : null;
  if (args[i]?.opaque) return "unknown";
  if (valued === null) return null;
  let j = i + 1;
  while (j < args.length && args[j].text.startsWith("-") && !args[j].opaque) {
    const t = args[j++].text;
    if (t.length === 2 && valued.includes(t[1])) j++;
  }
  const operands = args.slice(j);
  if (!operands.length) return null;
  return sub === "if-shell" || sub === "if" ? operands[0] : joined(operands);
}

// at and batch run the script they read from their input, unless -f names a file or they only list or remove jobs.
function atScript(args: ShellWord[], input: SimpleCommand | undefined): ShellWord | "unknown" | null {
  if (args.some((a) => /^-[A-Za-z]*[lrdc]$/.test(a.text) || /^-[A-Za-z]*f/.test(a.text))) return null;
  return inputScript(input);
}

// Whether a text run as a command of its own harms the system, judged as the command it is.
function textHarms(script: ShellWord, place: ShellPlace, depth: number): boolean {
  if (script.opaque) return true;
  return SYSTEM_PATTERNS.some((p) => p.test(normalizeCommand(script.text))) || readShellCommands(script.text).some((c) => harmsSystem(c, place, depth + 1));
}

// The values an option takes, read as getopt reads them: a short one in a cluster (-vt DIR, -vtDIR),
// a long one as --name=VALUE, --name VALUE or any unambiguous start of it. `valued` are the program's
// other short options that take a value, so a cluster ends at them.
function optionValues(args: ShellWord[], short: string, long: readonly string[], valued = ""): ShellWord[] {
  const out: ShellWord[] = [];
  for (let i = 0; i < args.length; i++) {
    const { text: t, opaque } = args[i];
    if (t === "--") break;
    if (t.startsWith("--")) {
      const [name, ...rest] = t.split("=");
      if (name.length >= 3 && long.some((l) => l.startsWith(name)))
        out.push(rest.length ? { text: rest.join("="), opaque } : (args[++i] ?? { text: "", opaque }));
      continue;
    }
    if (!/^-[^-]/.test(t)) continue;
    for (let k = 1; k < t.length; k++) {
      if (!short.includes(t[k]) && !valued.includes(t[k])) continue;
      const value = k + 1 < t.length ? { text: t.slice(k + 1), opaque } : args[++i];
      if (short.includes(t[k]) && value) out.push(value);
      break;
    }
  }
  return out;
}

const CURL_VALUED = "AbcCdDeEFHKmorQtTuUwxXyYzPh";
const WGET_VALUED = "oaOPeiBTtwQUlAIRXDY";
const TAR_VALUED = "fCbTXgKNLFVH";

// The files tar writes: where it extracts (-C), or the archive and snapshot it creates.
function tarTargets(args: ShellWord[]): ShellWord[] {
  // Old style: the first word's letters are options, their values the words after it, in order.
  const first = args[0] && !args[0].opaque && /^[A-Za-z]+$/.test(args[0].text) ? args[0].text : "";
  const spread: ShellWord[] = [];
  let next = 1;
  for (const letter of first) spread.push({ text: `-${letter}`, opaque: false }, ...(TAR_VALUED.includes(letter) ? args.slice(next, ++next) : []));
  const words = first ? [...spread, ...args.slice(next)] : args;
  const letters = words
    .filter((w) => /^-[^-]/.test(w.text))
    .map((w) => w.text.slice(1).split(/[fCbTXgKNLFVH]/)[0])
    .join("");
  const extracts = /x/.test(letters) || words.some((w) => /^--(?:extract|get)$/.test(w.text));
  const creates = /[cruA]/.test(letters) || words.some((w) => /^--(?:create|append|update|catenate|concatenate)$/.test(w.text));
  // Extracting with absolute names writes wherever the archive says.
  if (extracts && (/P/.test(letters) || words.some((w) => w.text === "--absolute-names"))) return [{ text: "~", opaque: true }];
  const out = extracts ? optionValues(words, "C", ["--directory"], TAR_VALUED) : [];
  if (creates) out.push(...optionValues(words, "fg", ["--file", "--listed-incremental"], TAR_VALUED));
  return out;
}

// The files sed -i rewrites: its file operands, past the script when no -e or -f gives it.
function sedTargets(args: ShellWord[]): ShellWord[] {
  let inPlace = false;
  let scriptGiven = false;
  const operands: ShellWord[] = [];
  for (let i = 0; i < args.length; i++) {
    const { text: t, opaque } = args[i];
    if (opaque || !t.startsWith("-") || t === "-") operands.push(args[i]);
    else if (t === "--") {
      operands.push(...args.slice(i + 1));
      break;
    } else if (t.startsWith("--")) {
      if (/^--in(?:-(?:p(?:l(?:a(?:ce?)?)?)?)?)?(?:=|$)/.test(t)) inPlace = true;
      if (/^--(?:e|f)[a-z-]*$/.test(t)) ((scriptGiven = true), i++);
      else if (/^--(?:e|f)[a-z-]*=/.test(t)) scriptGiven = true;
    } else {
      for (let k = 1; k < t.length; k++) {
        if (t[k] === "i") {
          inPlace = true;
          break;
        }
        if ("efl".includes(t[k])) {
          if (t[k] !== "l") scriptGiven = true;
          if (k + 1 === t.length) i++;
          break;
        }
      }
    }
  }
  return inPlace ? operands.slice(scriptGiven ? 0 : 1) : [];
}

// PowerShell's cmdlets that write the file their path names (aliases with them).
const PS_WRITERS = new Set([
  "set-content",
  "add-content",
  "ac",
  "out-file",
  "new-item",
  "ni",
  "tee-object",
  "copy-item",
  "cpi",
  "copy",
  "move-item",
  "mi",
  "move",
]);

// Where 7-Zip writes: the folder it extracts to (-o, else the working folder), or the archive it changes.
function sevenZipTargets(args: ShellWord[]): ShellWord[] {
  const command = args[0]?.opaque ? "" : (args[0]?.text.toLowerCase() ?? "");
  const into = args.filter((a) => /^-o/i.test(a.text)).map((a) => ({ ...a, text: a.text.slice(2) }));
  if (command === "x" || command === "e") return into.length ? into : [{ text: ".", opaque: false }];
  const archive = args.slice(1).find((a) => a.opaque || !a.text.startsWith("-"));
  return ["a", "u", "d", "rn"].includes(command) && archive ? [archive] : [];
}

const CLONE_VALUED = new Set([
  "-o",
  "-b",
  "-u",
  "-c",
  "-j",
  "--template",
  "--reference",
  "--reference-if-able",
  "--depth",
  "--shallow-since",
  "--shallow-exclude",
  "--separate-git-dir",
  "--origin",
  "--branch",
  "--upload-pack",
  "--config",
  "--jobs",
  "--filter",
  "--bundle-uri",
  "--server-option",
]);

// Where git clone writes: the folder it names (else one in the working folder), and -C's folder.
function gitCloneTargets(args: ShellWord[]): ShellWord[] {
  const sub = gitSubcommandIndex(args);
  if (args[sub]?.text !== "clone") return [];
  const out = optionValues(args.slice(0, sub), "C", []);
  const operands: ShellWord[] = [];
  for (let i = sub + 1; i < args.length; i++) {
    const { text: t, opaque } = args[i];
    if (!opaque && t.startsWith("-") && t !== "-") {
      if (CLONE_VALUED.has(t)) i++;
      if (t.startsWith("--separate-git-dir")) out.push(t.includes("=") ? { text: t.slice(t.indexOf("=") + 1), opaque } : (args[i] ?? { text: "", opaque }));
      continue;
    }
    operands.push(args[i]);
  }
  out.push(operands[1] ?? { text: ".", opaque: false });
  return out;
}

// The files a command writes by name: each operand of tee, unlink and chattr; the last operand (or -t's
// folder) of cp, ln, mv and install (ln with one operand links into the working folder; install -d makes
// each); the last operand of rsync, whose -t keeps times; what sed -i rewrites, what curl and wget save,
// where tar extracts; the paths PowerShell's writing cmdlets name.
function writeTargets(program: string, args: ShellWord[]): ShellWord[] {
  const operands = args.filter((a) => a.opaque || !/^[-+=]/.test(a.text));
  switch (program) {
    case "tee":
    case "unlink":
    case "chattr":
      return operands;
    case "cp":
    case "ln":
    case "mv":
    case "install": {
      const folders = optionValues(args, "t", ["--target-directory"], program === "install" ? "SmogZ" : "S");
      if (folders.length) return folders;
      if (program === "install" && args.some((a) => /^-[^-]*d/.test(a.text) || a.text === "--directory")) return operands;
      if (program === "ln" && operands.length === 1) return [{ text: ".", opaque: false }];
      return operands.length ? [operands[operands.length - 1]] : [];
    }
    case "rsync":
      return operands.length ? [operands[operands.length - 1]] : [];
    case "sed":
      return sedTargets(args);
    case "curl":
      return optionValues(
        args,
        "oDc",
        ["--output", "--output-dir", "--dump-header", "--cookie-jar", "--trace", "--trace-ascii", "--stderr", "--libcurl", "--etag-save"],
        CURL_VALUED,
      );
    case "wget":
      return optionValues(args, "oaOP", ["--output-document", "--output-file", "--append-output", "--directory-prefix"], WGET_VALUED);
    case "tar":
      return tarTargets(args);
    case "unzip": {
      const into = optionValues(args, "d", [], "Px");
      return into.length ? into : [{ text: ".", opaque: false }];
    }
    case "7z":
    case "7za":
    case "7zr":
    case "7zz":
      return sevenZipTargets(args);
    case "patch": {
      const named = optionValues(args, "odr", ["--output", "--directory", "--reject-file"], "iBDFpgVYz");
      return operands.length ? [...named, operands[0]] : [...named, { text: ".", opaque: false }];
    }
    case "git":
      return gitCloneTargets(args);
    case "find":
      return args.flatMap((a, i) => (/^-f(?:print0?|printf|ls)$/.test(a.text) && args[i + 1] ? [args[i + 1]] : []));
  }
  // Past the -c text, script's operand is the file it records into.
  if (program === "script") return operands.filter((o) => !optionValues(args, "c", ["--command"], "EIOBTo").includes(o));
  if (PS_WRITERS.has(program)) return operands;
  return [];
}

function redirectsOutside(command: SimpleCommand, place: ShellPlace): boolean {
  return command.redirections.some(
    ({ op, target }) =>
      op.includes(">") && !(op.endsWith("&") && /^(?:\d+|-)$/.test(target.text)) && !NOT_FILES.test(target.text) && outsideWorkspace(target, place),
  );
}

function harmsSystem(command: SimpleCommand, place: ShellPlace, depth: number): boolean {
  return redirectsOutside(command, place) || runsSystemProgram(command.words, 0, place, depth, command);
}

// `input` is the command whose redirections and pipe feed the program's input.
function runsSystemProgram(words: ShellWord[], from: number, place: ShellPlace, depth: number, input?: SimpleCommand): boolean {
  const k = programIndex(words, from);
  if (k < 0 || depth > NESTING) return false;
  // A program known only when the command runs ($a, ${RM:-rm}, $(printf rm)) may be any program.
  if (words[k].opaque) return true;
  const program = programName(words[k].text);
  const args = words.slice(k + 1);
  const texts = args.map((a) => a.text.toLowerCase());
  const operands = args.filter((a) => !a.text.startsWith("-") || a.opaque);
  if (SYSTEM_PROGRAMS.has(program) || program.startsWith("mkfs")) return true;
  if (writeTargets(program, args).some((t) => outsideWorkspace(t, place))) return true;
  switch (program) {
    case "systemctl":
      return texts.some((t) => MACHINE_STATES.has(t));
    case "loginctl":
      return texts.some((t) => MACHINE_STATES.has(t) || SESSION_ENDS.has(t));
    case "init":
    case "telinit":
      return texts.some((t) => t === "0" || t === "6");
    case "crontab":
      return texts.some((t) => /^-[a-z]*r/.test(t));
    case "dd":
      return texts.some((t) => t.startsWith("of="));
    case "find": {
      if (texts.includes("-delete")) return true;
      return texts.some((t, i) => FIND_RUNS.has(t) && runsSystemProgram(args, i + 1, place, depth + 1, input));
    }
    case "xargs": {
      let j = 0;
      while (j < args.length && args[j].text.startsWith("-")) j += XARGS_VALUED.includes(args[j].text) ? 2 : 1;
      return runsSystemProgram(args, j, place, depth + 1);
    }
    case "mv":
      return operands.some((o) => outsideWorkspace(o, place));
    case "chmod":
    case "chown":
    case "chgrp":
      return args.some((a) => isRecursiveFlag(a.text)) && operands.slice(1).some((o) => outsideWorkspace(o, place));
    case "watch": {
      const run = watchCommand(args);
      if (!run) return false;
      return "words" in run ? runsSystemProgram(run.words, 0, place, depth + 1) : textHarms(run, place, depth);
    }
  }
  // sh -c 'text' runs text: it is judged as the command it is. Text known only once something ran
  // (a variable, a pipe into a shell) hides what it runs.
  const script = hiddenScript(program, args, input);
  if (!script) return false;
  return script === "unknown" || textHarms(script, place, depth);
}

function normalizeCommand(command: string): string {
  return command.trim().replace(/\s+/g, " ").toLowerCase();
}

// Read-only git subcommands that also change things when given more words (git branch -D main).
function isListingGit(cmd: string): boolean {
  const words = cmd.split(" ");
  if (words[0] !== "git") return true;
  if (words.includes("--output") || words.some((w) => w.startsWith("--output="))) return false;
  if (!["branch", "tag", "remote"].includes(words[1] ?? "")) return true;
  return words.slice(2).every((w) => LISTING_FLAGS.has(w));
}

// Read rows that change the system or write a file when given more words: date -s, hostname NAME,
// tree -o FILE. Those take only the words that list or format.
const READ_WORDS: Record<string, (word: string) => boolean> = {
  pwd: (w) => w === "-l" || w === "-p",
  whoami: (w) => w.startsWith("-"),
  ver: () => false,
  date: (w) =>
    w.startsWith("+") || ["-u", "--utc", "--universal", "-r", "-i", "--iso-8601", "--rfc-email", "--rfc-3339=date", "--rfc-3339=seconds"].includes(w),
  hostname: (w) => ["-s", "--short", "-f", "--fqdn", "--long", "-d", "--domain", "-i", "--ip-address", "-a", "--alias", "-y", "--yp", "--nis"].includes(w),
  tree: (w) => !/^-[^-]*o/.test(w) && !w.startsWith("--o"),
};

function readRowTakesItsWords(cmd: string): boolean {
  const [first, ...rest] = cmd.split(" ");
  const allowed = Object.prototype.hasOwnProperty.call(READ_WORDS, first) ? READ_WORDS[first] : null;
  return !allowed || rest.every(allowed);
}

export function classifyShellCommand(command: string, place: ShellPlace = {}): Risk {
  const raw = typeof command === "string" ? command : "";
  const cmd = normalizeCommand(raw);
  if (!cmd || SYSTEM_PATTERNS.some((p) => p.test(cmd))) return "system";
  if (readShellCommands(raw).some((c) => harmsSystem(c, place, 0))) return "system";
  // A git read told to look into submodules' working trees runs what their own configs name.
  if (readEntersSubmodules(raw)) return "system";
  // Each line of a multi-line command runs; PowerShell runs what stands in parentheses and braces
  // (script blocks, hashtables), and bash expands ${…}, $'…' and $[…] into commands it then runs.
  if (/[\r\n({]/.test(raw.trim())) return "write";
  if (/[;|&<>`]/.test(cmd) || /\$[(\['"]/.test(cmd)) return "write";
  if (READ_PATTERNS.some((p) => p.test(cmd)) && isListingGit(cmd) && readRowTakesItsWords(cmd)) {
    // A read that starts the repository's own program runs what the repository says: asked every time.
    return place.repositoryRunsPrograms === true && isGitRead(raw) ? "system" : "read";
  }
  return "write";
}

/**
 * One simple command: no second command (";", "&", "|", a line break), no substitution, no
 * redirection, nothing PowerShell or bash runs from brackets. Only such a command learns trust, as
 * what was approved says nothing of what the rest of a longer one does.
 */
export function isSimpleShellCommand(command: string): boolean {
  const cmd = typeof command === "string" ? command.trim() : "";
  return cmd !== "" && !/[;&|<>`\r\n(){}]/.test(cmd) && !/\$[(\[{'"]/.test(cmd);
}

export function shellCommandSignature(command: string): string {
  const words = normalizeCommand(command).split(" ");
  const first = (words[0] ?? "").replace(/\.exe$/, "");
  const second = words[1] ?? "";
  return /^[a-z][a-z0-9:_-]*$/.test(second) ? `${first} ${second}` : first;
}
