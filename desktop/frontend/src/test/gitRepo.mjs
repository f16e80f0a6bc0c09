// For tests: a git repository whose own config names programs (core.fsmonitor and diff.external, or
// any settings given, with the attributes that route files to them), as a workspace unpacked from an
// archive may bring, and a way to run commands in it with sh.
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, realpathSync, renameSync, rmSync, statSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function canRunGit() {
  if (process.platform === "win32") return false;
  try {
    execFileSync("git", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/**
 * A repository with one committed and changed a.txt. `settings` are [key, value] pairs for its own config,
 * where the word PROGRAM stands for a program that leaves a mark when it runs; `attributes` is the text of
 * its .gitattributes.
 */
export function repoNamingPrograms(
  settings = [
    ["core.fsmonitor", "PROGRAM"],
    ["diff.external", "PROGRAM"],
  ],
  attributes = "",
) {
  const dir = mkdtempSync(join(tmpdir(), "corvantis-git-"));
  const marker = join(dir, "ran");
  const git = (...args) => execFileSync("git", args, { cwd: dir, stdio: "ignore" });
  git("init", "-q");
  if (attributes) writeFileSync(join(dir, ".gitattributes"), attributes);
  git("config", "user.email", "a@example.test");
  git("config", "user.name", "A");
  writeFileSync(join(dir, "a.txt"), "one\n");
  git("add", "a.txt");
  git("commit", "-qm", "one");
  writeFileSync(join(dir, "a.txt"), "two\n");
  const program = join(dir, "program.sh");
  // A textconv and a clean filter must still give text back.
  writeFileSync(program, `#!/bin/sh\ntouch '${marker}'\ncat "$1" 2>/dev/null || cat\n`);
  chmodSync(program, 0o755);
  for (const [key, value] of settings) git("config", key, value.replace("PROGRAM", program));
  const gitIn = (folder, ...args) => execFileSync("git", args, { cwd: join(dir, folder), stdio: "ignore" });
  return {
    dir,
    git,
    gitIn,
    output: (command) => execFileSync("sh", ["-c", command], { cwd: dir, encoding: "utf8" }),
    moveGitDir(name) {
      renameSync(join(dir, ".git"), join(dir, name));
      gitIn(name, "config", "core.worktree", "..");
      return join(dir, name);
    },
    // Renames a file or folder of the repository's working folder.
    move: (from, to) => renameSync(join(dir, from), join(dir, to)),
    // An empty folder in the repository's working folder.
    folder: (relative) => mkdirSync(join(dir, relative), { recursive: true }),
    write: (relative, text) => {
      mkdirSync(join(dir, relative, ".."), { recursive: true });
      writeFileSync(join(dir, relative), text);
    },
    // Moves a file's times a minute ahead, its text unchanged: the next status refreshes its entry.
    changeTimesOnly: (relative) => {
      const later = new Date(Date.now() + 60_000);
      utimesSync(join(dir, relative), later, later);
    },
    program,
    // A hook of the repository's that runs the program.
    hook(name) {
      const hook = join(dir, ".git", "hooks", name);
      mkdirSync(join(hook, ".."), { recursive: true });
      writeFileSync(hook, `#!/bin/sh\nexec '${program}' </dev/null\n`);
      chmodSync(hook, 0o755);
    },
    // Runs the command (in `cwd`, the repository's folder unless given) and tells whether the repository's program ran meanwhile.
    runsProgram(command, cwd = dir) {
      rmSync(marker, { force: true });
      try {
        execFileSync("sh", ["-c", command], { cwd, stdio: "ignore", env: { ...process.env, GIT_PAGER: "cat", GIT_CONFIG_NOSYSTEM: "1" } });
      } catch {
        // A failing command still shows whether the program ran.
      }
      return existsSync(marker);
    },
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

/**
 * A repository with a submodule "sub" whose own config (in the superproject's .git/modules/sub/config)
 * names `settings`, its .gitattributes `attributes`, and one of its files changed.
 */
export function repoWithSubmodule(settings, attributes) {
  const inner = repoNamingPrograms([]);
  const outer = repoNamingPrograms([]);
  outer.git("-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.dir, "sub");
  outer.git("commit", "-qm", "sub");
  for (const [key, value] of settings) outer.gitIn("sub", "config", key, value.replace("PROGRAM", outer.program));
  outer.write("sub/.gitattributes", attributes);
  // The same size as before, so that git has to read the file through the filter to tell.
  outer.write("sub/a.txt", "two\n");
  return {
    ...outer,
    remove: () => {
      outer.remove();
      inner.remove();
    },
  };
}

/** A folder in no repository; `link` makes a link in it to another folder. */
export function emptyFolder() {
  const dir = mkdtempSync(join(tmpdir(), "corvantis-nogit-"));
  return { dir, link: (name, target) => symlinkSync(target, join(dir, name)), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

const READ_SWITCHES = ["-c", "core.fsmonitor=", "-c", "diff.external=", "-c", "core.hooksPath=/dev/null", "-c", "diff.ignoreSubmodules=dirty"];

/**
 * The back end's git_read_facts, asked as the page asks it: git run in the folder (links resolved, as
 * the shell runner takes it) with the read's switches, the repository's own settings and those of its
 * checked-out submodules.
 */
export async function gitFactsAsBackEnd(cwd) {
  const run = (folder, ...args) =>
    execFileSync("git", [...READ_SWITCHES, ...args], {
      cwd: folder,
      encoding: "utf8",
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, LC_ALL: "C" },
    });
  const repositoryOf = (folder) => {
    try {
      return run(folder, "rev-parse", "--absolute-git-dir").trim();
    } catch (err) {
      if (/not a git repository/.test(String(err.stderr))) return null;
      throw err;
    }
  };
  const settings = [];
  const add = (folder, gitDir, depth) => {
    const fields = run(folder, "config", "--list", "--includes", "--show-origin", "--show-scope", "-z").split("\0");
    for (let i = 0; i + 2 < fields.length; i += 3) {
      if (fields[i] !== "local" && fields[i] !== "worktree") continue;
      const brk = fields[i + 2].indexOf("\n");
      settings.push({
        scope: fields[i],
        origin: fields[i + 1],
        key: brk < 0 ? fields[i + 2] : fields[i + 2].slice(0, brk),
        value: brk < 0 ? null : fields[i + 2].slice(brk + 1),
      });
    }
    let top;
    try {
      top = run(folder, "rev-parse", "--show-toplevel").trim();
    } catch {
      return;
    }
    if (depth >= 3) return;
    for (const entry of run(folder, "ls-files", "--stage", "-z", "--full-name", "--", ":(top)").split("\0")) {
      if (!entry.startsWith("160000 ")) continue;
      const sub = join(top, entry.slice(entry.indexOf("\t") + 1));
      if (!existsSync(sub) || !statSync(sub).isDirectory()) continue;
      const inner = repositoryOf(sub);
      if (inner && inner !== gitDir) add(sub, inner, depth + 1);
    }
  };
  const folder = realpathSync(cwd);
  const gitDir = repositoryOf(folder);
  if (!gitDir) return { repository: false };
  add(folder, gitDir, 0);
  return { repository: true, git_dir: gitDir, settings };
}
