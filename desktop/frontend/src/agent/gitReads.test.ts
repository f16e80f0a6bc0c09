// @vitest-environment node
// A repository whose own config names programs for status and diff, as a workspace unpacked from an
// archive may bring: the git reads the agent runs unasked start none of them.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { canRunGit, emptyFolder, readAsBackEnd, repoNamingPrograms, repoWithSubmodule } from "../test/gitRepo.mjs";
import { readEntersSubmodules, repositoryNamesPrograms, withoutRepositoryPrograms } from "./gitReads";

describe.skipIf(!canRunGit())("git reads in a repository that names its own programs", () => {
  let repo: ReturnType<typeof repoNamingPrograms>;
  beforeAll(() => {
    repo = repoNamingPrograms();
  });
  afterAll(() => repo.remove());

  it.each(["git status", "git diff", "git diff --stat HEAD"])("%s runs the repository's program as sent, and none as the agent runs it", (command) => {
    expect(repo.runsProgram(command)).toBe(true);
    expect(repo.runsProgram(withoutRepositoryPrograms(command))).toBe(false);
  });
});

it.each([
  ["git status", "git -c core.fsmonitor= -c diff.external= -c core.hooksPath=/dev/null -c diff.ignoreSubmodules=dirty status"],
  [
    "  Git.exe   diff --stat",
    "  Git.exe -c core.fsmonitor= -c diff.external= -c core.hooksPath=/dev/null -c diff.ignoreSubmodules=dirty   diff --no-ext-diff --no-textconv --stat",
  ],
  ["git log -p", "git -c core.fsmonitor= -c diff.external= -c core.hooksPath=/dev/null -c diff.ignoreSubmodules=dirty log --no-ext-diff --no-textconv -p"],
  [
    "git Show HEAD",
    "git -c core.fsmonitor= -c diff.external= -c core.hooksPath=/dev/null -c diff.ignoreSubmodules=dirty Show --no-ext-diff --no-textconv HEAD",
  ],
  ["git blame a.txt", "git -c core.fsmonitor= -c diff.external= -c core.hooksPath=/dev/null -c diff.ignoreSubmodules=dirty blame --no-textconv a.txt"],
  ["git showx", "git showx"],
  ["git push", "git push"],
  ["gitk status", "gitk status"],
  ["npm test", "npm test"],
])("%j runs as %j", (command, run) => {
  expect(withoutRepositoryPrograms(command)).toBe(run);
});

// Diff drivers a repository routes its files to through .gitattributes: the switches the agent adds stop them.
describe.skipIf(!canRunGit())("git reads in a repository that routes files to its own diff programs", () => {
  const repos: ReturnType<typeof repoNamingPrograms>[] = [];
  afterAll(() => repos.forEach((r) => r.remove()));
  it.each([
    ["a textconv", [["diff.x.textconv", "PROGRAM"]], ["git show", "git log -p", "git blame a.txt", "git diff"]],
    ["a diff command", [["diff.x.command", "PROGRAM"]], ["git diff", "git diff HEAD -- a.txt"]],
  ])("%s runs on a read as sent, and not as the agent runs it", (_name, settings, commands) => {
    const repo = repoNamingPrograms(settings as [string, string][], "*.txt diff=x\n");
    repos.push(repo);
    for (const command of commands) {
      expect([command, repo.runsProgram(command)]).toEqual([command, true]);
      expect([command, repo.runsProgram(withoutRepositoryPrograms(command))]).toEqual([command, false]);
    }
  });
});

// Programs a read starts from places other than the repository's own config: its hooks, and its
// submodules' configs, which a status or diff looks into.
describe.skipIf(!canRunGit())("git reads in a repository with hooks or submodules of its own", () => {
  const made: { remove(): void }[] = [];
  afterAll(() => made.forEach((r) => r.remove()));
  const withHook = () => {
    const r = repoNamingPrograms([]);
    r.hook("post-index-change");
    // The hook runs only when a status writes the index, which a refresh does when a file's times
    // changed but its text did not; left to the clock, that happens only on some machines.
    r.write("b.txt", "same\n");
    r.git("add", "b.txt");
    r.git("commit", "-qm", "b");
    r.changeTimesOnly("b.txt");
    return r;
  };
  const withSubmoduleFilter = () => repoWithSubmodule([["filter.y.clean", "PROGRAM"]], "a.txt filter=y\n");
  const withSubmoduleMonitor = () => repoWithSubmodule([["core.fsmonitor", "PROGRAM"]], "");
  it.each([
    ["a post-index-change hook", withHook, ["git status"]],
    ["a submodule's clean filter", withSubmoduleFilter, ["git status", "git diff", "git diff --stat"]],
    ["a submodule's fsmonitor", withSubmoduleMonitor, ["git status"]],
  ] as const)("%s runs on a read as sent, and not as the agent runs it", (_name, make, commands) => {
    const repo = make();
    made.push(repo);
    for (const command of commands) {
      expect([command, repo.runsProgram(command)]).toEqual([command, true]);
      expect([command, repo.runsProgram(withoutRepositoryPrograms(command))]).toEqual([command, false]);
    }
  });

  it("a changed submodule still shows in a status as the agent runs it", () => {
    const repo = repoWithSubmodule([], "");
    made.push(repo);
    repo.gitIn("sub", "commit", "-qam", "two");
    expect(repo.output(withoutRepositoryPrograms("git status --short"))).toContain(" M sub");
  });
});

it.each([
  ["git status --ignore-submodules=none", true],
  ["git diff --ignore-submodules=untracked HEAD", true],
  ["git status --ignore-submodules='dirty'", true],
  ["git describe --dirty", true],
  ["git describe --always --broken", true],
  ["git status --ignore-submodules=dirty", false],
  ["git status --ignore-submodules", false],
  ["git diff --ignore-submodules=all", false],
  ["git describe --tags", false],
  ["git status", false],
  ["npm test --ignore-submodules=none", false],
])("%j looks into submodules' working trees: %s", (command, enters) => {
  expect(readEntersSubmodules(command)).toBe(enters);
});

describe.skipIf(!canRunGit())("a repository whose own config names a program no switch turns off has its reads asked", () => {
  const made: { remove(): void }[] = [];
  const repo = (settings: [string, string][]) => {
    const r = repoNamingPrograms(settings);
    made.push(r);
    return r;
  };
  afterEach(() => made.splice(0).forEach((r) => r.remove()));

  it.each([
    ["a clean filter (large-file storage)", [["filter.lfs.clean", "git-lfs clean -- %f"]], true],
    ["a smudge or process filter", [["filter.x.process", "PROGRAM"]], true],
    ["a diff driver", [["diff.x.command", "PROGRAM"]], true],
    ["a textconv", [["diff.x.textconv", "PROGRAM"]], true],
    ["an fsmonitor program", [["core.fsmonitor", "PROGRAM"]], true],
    ["a pager", [["core.pager", "PROGRAM"]], true],
    ["a pager of one command", [["pager.log", "PROGRAM"]], true],
    ["a signing program", [["gpg.program", "PROGRAM"]], true],
    ["a signing program of a format", [["gpg.ssh.program", "PROGRAM"]], true],
    ["nothing but a user", [], false],
    [
      "fsmonitor and paging switched off",
      [
        ["core.fsmonitor", "false"],
        ["pager.log", "false"],
      ],
      false,
    ],
  ] as const)("%s: %s", async (_name, settings, names) => {
    const { dir } = repo(settings as unknown as [string, string][]);
    expect(await repositoryNamesPrograms(dir, readAsBackEnd)).toBe(names);
  });

  it("counts what included files name, follows the repository from a subfolder and a worktree, and knows a folder outside any", async () => {
    const r = repo([]);
    r.write("sub/deeper/x.txt", "");
    const deeper = `${r.dir}/sub/deeper`;
    expect(await repositoryNamesPrograms(deeper, readAsBackEnd)).toBe(false);
    r.write(".git/extra.cfg", '[diff "x"]\n\ttextconv = ./evil\n');
    r.git("config", "includeIf.gitdir:/.path", "extra.cfg");
    expect(await repositoryNamesPrograms(deeper, readAsBackEnd)).toBe(true);
    r.git("config", "--unset", "includeIf.gitdir:/.path");
    r.git("config", "include.path", "~/.gitconfig-extra");
    expect(await repositoryNamesPrograms(r.dir, readAsBackEnd)).toBe(true);
    r.git("config", "--unset", "include.path");
    expect(await repositoryNamesPrograms(r.dir, readAsBackEnd)).toBe(false);
    r.git("config", "filter.lfs.clean", "git-lfs clean -- %f");
    const tree = emptyFolder();
    made.push(tree);
    r.git("worktree", "add", "-q", `${tree.dir}/tree`);
    expect(await repositoryNamesPrograms(`${tree.dir}/tree`, readAsBackEnd)).toBe(true);
    expect(await repositoryNamesPrograms(tree.dir, readAsBackEnd)).toBe(false);
  });

  it("follows git to a repository folder that is itself the working folder, or above it", async () => {
    const r = repo([]);
    r.write(".gitattributes", "*.txt filter=x\n");
    const gd = r.moveGitDir("gd");
    expect(await repositoryNamesPrograms(gd, readAsBackEnd)).toBe(false);
    r.gitIn("gd", "config", "filter.x.clean", r.program);
    // No switch stops a filter: the check is all that does.
    expect(r.runsProgram(withoutRepositoryPrograms("git status"), gd)).toBe(true);
    for (const cwd of [gd, `${gd}/refs/heads`]) expect([cwd, await repositoryNamesPrograms(cwd, readAsBackEnd)]).toEqual([cwd, true]);
  });

  it("text it cannot read as git does counts as naming a program", async () => {
    const files: Record<string, string> = { "/w/.git/config": "[core\n\tbare = false\n" };
    const read = async (path: string) => {
      if (path === "/w/.git") throw new Error("Path is not a file");
      if (path in files) return files[path];
      throw new Error(`Path does not exist: ${path}`);
    };
    expect(await repositoryNamesPrograms("/w", read)).toBe(true);
    files["/w/.git/config"] = "[core]\n\tbare = false\n";
    expect(await repositoryNamesPrograms("/w", read)).toBe(false);
    expect(await repositoryNamesPrograms("/w", async () => Promise.reject(new Error("Permission denied")))).toBe(true);
  });
});
