// git's reading commands still start programs that a repository's own config names: core.fsmonitor on
// status and diff, diff.external and a diff.<x>.command (routed by .gitattributes) on every diff, a
// diff.<x>.textconv on show, log -p and blame, a filter.<x>.clean on status, diff and blame. A workspace
// unpacked from elsewhere brings its .git/config along. The git reads the agent may run unasked switch
// off what a switch can (an empty value is git's false); a repository whose config names a program that
// no switch turns off has its reads asked (repositoryNamesPrograms). Hooks (post-index-change runs when
// status refreshes the index) are pointed at a folder that holds none, and status and diff look at a
// submodule's commit only, never into its working tree, where its own config's programs would run.

const READS = "status|log|diff|show|branch|remote|tag|rev-parse|ls-files|blame|describe";
const GIT_READ = new RegExp(`^(\\s*git(?:\\.exe)?)(\\s+)(${READS})(?=\\s|$)`, "i");

export const GIT_READ_SWITCHES = "-c core.fsmonitor= -c diff.external= -c core.hooksPath=/dev/null -c diff.ignoreSubmodules=dirty";

// The subcommands' own switches against the repository's diff programs, where the subcommand takes them.
const SUBCOMMAND_SWITCHES: Record<string, string> = {
  diff: " --no-ext-diff --no-textconv",
  log: " --no-ext-diff --no-textconv",
  show: " --no-ext-diff --no-textconv",
  blame: " --no-textconv",
};

/** Whether the command is one of the git reads (git status, git log, ...). */
export function isGitRead(command: string): boolean {
  return GIT_READ.test(command);
}

// Words by which a read goes into submodules' working trees after all, over the switches above.
const INTO_SUBMODULES = /\s--ignore-submodules=(?!(?:all|dirty)(?:\s|$))|^\s*git(?:\.exe)?\s+describe\s.*--(?:dirty|broken)/i;

/** Whether a git read goes where the switches the agent adds do not reach: its reads are asked. */
export function readEntersSubmodules(command: string): boolean {
  return isGitRead(command) && INTO_SUBMODULES.test(command);
}

/** The command with a leading git read made unable to start the repository's programs; other commands unchanged. */
export function withoutRepositoryPrograms(command: string): string {
  return command.replace(
    GIT_READ,
    (_m, git: string, gap: string, sub: string) => `${git} ${GIT_READ_SWITCHES}${gap}${sub}${SUBCOMMAND_SWITCHES[sub.toLowerCase()] ?? ""}`,
  );
}

// ---- the repository's own config ---------------------------------------------------------------

/** Reads a file's text; fails with the back end's text ("Path does not exist: …", "Path is not a file"). */
export type ReadText = (path: string) => Promise<string>;

const INCLUDE_DEPTH = 10;
const BOOLEAN = /^(?:|true|false|yes|no|on|off|1|0)$/i;

const parentOf = (path: string) => path.replace(/\/+[^/]*\/*$/, "") || "/";
const isAbsolute = (path: string) => path.startsWith("/") || /^[A-Za-z]:\//.test(path);
const join = (dir: string, path: string) => (isAbsolute(path) ? path : `${dir.replace(/\/+$/, "")}/${path}`);
const missing = (err: unknown) => /does not exist/i.test(String((err as { message?: unknown })?.message ?? err));
const notAFile = (err: unknown) => /not a file/i.test(String((err as { message?: unknown })?.message ?? err));

// What a setting starts: a program git runs for reads, or a file whose settings count as these.
function settingRole(section: string, subsection: string | null, key: string, value: string): "program" | "include" | null {
  if ((section === "include" || section === "includeif") && key === "path") return "include";
  if (section === "filter" && subsection !== null && ["clean", "smudge", "process"].includes(key)) return "program";
  if (section === "diff" && subsection !== null && ["command", "textconv"].includes(key)) return "program";
  if (section === "diff" && subsection === null && key === "external") return "program";
  if (section === "core" && (key === "fsmonitor" || key === "pager") && !BOOLEAN.test(value)) return "program";
  if (section === "pager" && !BOOLEAN.test(value)) return "program";
  if (section === "gpg" && key === "program") return "program";
  return null;
}

function unquote(raw: string): string {
  let out = "";
  let quoted = false;
  for (let i = 0; i < raw.length; i++) {
    const c = raw[i];
    if (c === '"') quoted = !quoted;
    else if (c === "\\" && i + 1 < raw.length) out += raw[++i];
    else if (!quoted && (c === "#" || c === ";")) break;
    else out += c;
  }
  return out.trim();
}

interface Setting {
  section: string;
  subsection: string | null;
  key: string;
  value: string;
}

// Settings as git reads them; null for a text this reading cannot follow, which then counts as naming a program.
function readSettings(text: string): Setting[] | null {
  const out: Setting[] = [];
  let section = "";
  let subsection: string | null = null;
  for (let line of text.replace(/\\\r?\n/g, "").split(/\r?\n/)) {
    line = line.trim();
    while (line.startsWith("[")) {
      const m = /^\[\s*([A-Za-z0-9.-]+)\s*(?:"((?:[^"\\]|\\.)*)")?\s*\]/.exec(line);
      if (!m) return null;
      const dot = m[1].indexOf(".");
      section = (dot < 0 ? m[1] : m[1].slice(0, dot)).toLowerCase();
      subsection = m[2] !== undefined ? m[2].replace(/\\(.)/g, "$1") : dot < 0 ? null : m[1].slice(dot + 1).toLowerCase();
      line = line.slice(m[0].length).trim();
    }
    if (!line || line.startsWith("#") || line.startsWith(";")) continue;
    const m = /^([A-Za-z][A-Za-z0-9-]*)\s*(?:=(.*))?$/.exec(line);
    if (!m || !section) return null;
    out.push({ section, subsection, key: m[1].toLowerCase(), value: m[2] === undefined ? "true" : unquote(m[2]) });
  }
  return out;
}

// Whether a config file, or a file it includes, names a program; a file that is not there names none.
async function configNamesPrograms(path: string, read: ReadText, depth: number): Promise<boolean> {
  if (depth > INCLUDE_DEPTH) return true;
  let text: string;
  try {
    text = await read(path);
  } catch (err) {
    return !missing(err);
  }
  const settings = readSettings(text);
  if (!settings) return true;
  for (const s of settings) {
    const role = settingRole(s.section, s.subsection, s.key, s.value);
    if (role === "program") return true;
    if (role === "include") {
      // A path from the home folder is one this reading cannot follow.
      if (s.value.startsWith("~")) return true;
      if (await configNamesPrograms(join(parentOf(path), s.value), read, depth + 1)) return true;
    }
  }
  return false;
}

// Whether a folder is laid out as a repository folder (HEAD, objects/, refs/): git takes such a folder on
// its way up as the repository itself, its config (core.worktree) naming the working tree.
async function looksLikeGitDir(dir: string, read: ReadText): Promise<boolean | undefined> {
  const kindOf = async (path: string) => {
    try {
      await read(path);
      return "file";
    } catch (err) {
      if (notAFile(err)) return "folder";
      if (missing(err)) return "none";
      throw err;
    }
  };
  try {
    return (await kindOf(join(dir, "HEAD"))) === "file" && (await kindOf(join(dir, "objects"))) === "folder" && (await kindOf(join(dir, "refs"))) === "folder";
  } catch {
    return undefined;
  }
}

// The repository folders git may use in `cwd`, looking up as git does: in each folder its .git (a folder,
// or a file naming one), where the search ends, else the folder itself when it is laid out as one. A
// folder that only looks like one is taken too, and the search goes on, as git may refuse it (an
// unreadable HEAD) and look further up. Empty where there is none; undefined where it cannot be told.
async function gitDirsOf(cwd: string, read: ReadText): Promise<string[] | undefined> {
  const found: string[] = [];
  for (let dir = cwd.replace(/\/+$/, "") || "/"; ;) {
    const dotGit = join(dir, ".git");
    try {
      const named = /^gitdir:\s*(.+?)\s*$/m.exec(await read(dotGit));
      return named ? [...found, join(dir, named[1].replace(/\\/g, "/"))] : undefined;
    } catch (err) {
      if (notAFile(err)) return [...found, dotGit];
      if (!missing(err)) return undefined;
    }
    const itself = await looksLikeGitDir(dir, read);
    if (itself === undefined) return undefined;
    if (itself) found.push(dir);
    const up = parentOf(dir);
    if (up === dir) return found;
    dir = up;
  }
}

// Whether a repository folder's own configs (its worktree's and common one, and what they include) name a program.
async function gitDirNamesPrograms(gitDir: string, read: ReadText): Promise<boolean> {
  const configs = [join(gitDir, "config"), join(gitDir, "config.worktree")];
  try {
    configs.push(join(join(gitDir, (await read(join(gitDir, "commondir"))).trim()), "config"));
  } catch (err) {
    if (!missing(err)) return true;
  }
  for (const config of configs) if (await configNamesPrograms(config, read, 0)) return true;
  return false;
}

/**
 * Whether a git read in `cwd` would find a repository whose own config (its worktree's and common one, and
 * what they include) names a filter, diff driver, textconv, fsmonitor, pager or signing program. What
 * cannot be read counts as naming one.
 */
export async function repositoryNamesPrograms(cwd: string, read: ReadText): Promise<boolean> {
  const folder = cwd.replace(/\\/g, "/");
  if (!isAbsolute(folder)) return true;
  const gitDirs = await gitDirsOf(folder, read);
  if (gitDirs === undefined) return true;
  for (const gitDir of gitDirs) if (await gitDirNamesPrograms(gitDir, read)) return true;
  return false;
}
