// git's reading commands still start programs that a repository's own config names: core.fsmonitor on
// status and diff, diff.external and a diff.<x>.command (routed by .gitattributes) on every diff, a
// diff.<x>.textconv on show, log -p and blame, a filter.<x>.clean on status, diff and blame. A workspace
// unpacked from elsewhere brings its .git/config along. The git reads the agent may run unasked switch
// off what a switch can (an empty value is git's false); a repository whose config names a program that
// no switch turns off has its reads asked (repositoryNamesPrograms). Hooks (post-index-change runs when
// status refreshes the index) are pointed at a folder that holds none, and status and diff look at a
// submodule's commit only, never into its working tree, where its own config's programs would run: on
// the command line, as a submodule's own ignore setting outweighs the config switch.

const READS = "status|log|diff|show|branch|remote|tag|rev-parse|ls-files|blame|describe";
const GIT_READ = new RegExp(`^(\\s*git(?:\\.exe)?)(\\s+)(${READS})(?=\\s|$)`, "i");

export const GIT_READ_SWITCHES = "-c core.fsmonitor= -c diff.external= -c core.hooksPath=/dev/null -c diff.ignoreSubmodules=dirty";

// The subcommands' own switches against the repository's diff programs, where the subcommand takes them.
const SUBCOMMAND_SWITCHES: Record<string, string> = {
  status: " --ignore-submodules=dirty",
  diff: " --no-ext-diff --no-textconv --ignore-submodules=dirty",
  log: " --no-ext-diff --no-textconv",
  show: " --no-ext-diff --no-textconv",
  blame: " --no-textconv",
};

/** Whether the command is one of the git reads (git status, git log, ...). */
export function isGitRead(command: string): boolean {
  return GIT_READ.test(command);
}

// Switches by which a read undoes one of those the agent puts before the model's words (git takes the
// last): into submodules' working trees (status takes a shortened --ignore-sub), the repository's diff
// programs (--ext-diff, --textconv), a describe that looks at the working tree.
const IGNORE_SUBMODULES = "--ignore-submodules";
const DIFF_PROGRAMS = new Set(["--ext-diff", "--textconv"]);

function undoesSwitch(word: string): boolean {
  const eq = word.indexOf("=");
  const name = (eq < 0 ? word : word.slice(0, eq)).toLowerCase();
  if (DIFF_PROGRAMS.has(name)) return true;
  // Status takes --no-ignore-submodules (and its shortened forms) as going back to the settings.
  if (name.length >= 6 && `--no-${IGNORE_SUBMODULES.slice(2)}`.startsWith(name)) return true;
  return eq >= 0 && name.length >= 4 && IGNORE_SUBMODULES.startsWith(name) && !/^(?:all|dirty)$/i.test(word.slice(eq + 1));
}

// Read as written and as the shell reads it once quotes and escapes are gone.
const undoesSwitches = (command: string) =>
  /^\s*git(?:\.exe)?\s+describe\s.*--(?:dirty|broken)/i.test(command) ||
  command.split(/\s+/).some((word) => undoesSwitch(word) || undoesSwitch(word.replace(/["'\\$]/g, "")));

/** Whether a git read goes where the switches the agent adds do not reach: it is no plain read, and is asked. */
export function readEntersSubmodules(command: string): boolean {
  return isGitRead(command) && undoesSwitches(command);
}

/** The command with a leading git read made unable to start the repository's programs; other commands unchanged. */
export function withoutRepositoryPrograms(command: string): string {
  return command.replace(
    GIT_READ,
    (_m, git: string, gap: string, sub: string) => `${git} ${GIT_READ_SWITCHES}${gap}${sub}${SUBCOMMAND_SWITCHES[sub.toLowerCase()] ?? ""}`,
  );
}

// ---- the repository's own config ---------------------------------------------------------------

/** One of the repository's own settings as git lists it (`git config --list --includes --show-origin`). */
export interface GitSetting {
  scope: string;
  origin: string;
  key: string;
  /** null for a key written without a value (git's true). */
  value: string | null;
}

/**
 * What git itself answers in the read's folder, with the read's switches (the back end's git_read_facts):
 * whether the folder lies in a repository, and that repository's own settings with what they include and
 * its checked-out submodules' own settings. Fails where git could not tell in time.
 */
export interface GitReadFacts {
  repository: boolean;
  settings?: GitSetting[];
}
export type AskGit = (cwd: string) => Promise<GitReadFacts>;

const BOOLEAN = /^(?:|true|false|yes|no|on|off|1|0)$/i;

// Whether a setting names a program git runs for reads. Keys come as git lists them: section and key
// lower-cased, a subsection between them as written.
function startsProgram({ key: name, value }: GitSetting): boolean {
  const first = name.indexOf(".");
  const last = name.lastIndexOf(".");
  if (first < 0) return false;
  const section = name.slice(0, first).toLowerCase();
  const subsection = last > first ? name.slice(first + 1, last) : null;
  const key = name.slice(last + 1).toLowerCase();
  const text = value ?? "true";
  if (section === "filter" && subsection !== null) return ["clean", "smudge", "process"].includes(key);
  if (section === "diff" && subsection !== null) return ["command", "textconv"].includes(key);
  if (section === "diff") return key === "external" && text !== "";
  if (section === "core") return (key === "fsmonitor" || key === "pager") && !BOOLEAN.test(text);
  if (section === "pager") return !BOOLEAN.test(text);
  return section === "gpg" && key === "program";
}

/**
 * Whether a git read in `cwd` would find a repository whose own settings (its config and worktree
 * config, what they include, its submodules' own) name a filter, diff driver, textconv, fsmonitor, pager
 * or signing program. Git is asked in that folder, so that it is git's own discovery that is judged;
 * an answer that cannot be had or read counts as naming one.
 */
export async function repositoryNamesPrograms(cwd: string, askGit: AskGit): Promise<boolean> {
  let facts: GitReadFacts;
  try {
    facts = await askGit(cwd);
  } catch {
    return true;
  }
  if (!facts || typeof facts !== "object" || typeof facts.repository !== "boolean") return true;
  if (!facts.repository) return false;
  if (!Array.isArray(facts.settings)) return true;
  return facts.settings.some((s) => !s || typeof s.key !== "string" || startsProgram(s));
}
