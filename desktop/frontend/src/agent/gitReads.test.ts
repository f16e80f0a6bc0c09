// @vitest-environment node
// A repository whose own config names programs for status and diff, as a workspace unpacked from an
// archive may bring: the git reads the agent runs unasked start none of them.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { canRunGit, emptyFolder, gitFactsAsBackEnd, repoNamingPrograms, repoWithSubmodule } from "../test/gitRepo.mjs";
import { type GitReadFacts, readEntersSubmodules, repositoryNamesPrograms, withoutRepositoryPrograms } from "./gitReads";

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
  ["git status", "git -c core.fsmonitor= -c diff.external= -c core.hooksPath=/dev/null -c diff.ignoreSubmodules=dirty status --ignore-submodules=dirty"],
  [
    "  Git.exe   diff --stat",
    "  Git.exe -c core.fsmonitor= -c diff.external= -c core.hooksPath=/dev/null -c diff.ignoreSubmodules=dirty   diff --no-ext-diff --no-textconv --ignore-submodules=dirty --stat",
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

  it("a status told to go back to the submodules' own ignore setting enters them, and is no plain read", () => {
    const repo = withSubmoduleFilter();
    made.push(repo);
    repo.git("config", "submodule.sub.ignore", "none");
    for (const command of ["git status --no-ignore-submodules", "git status --no-ignore-sub"]) {
      expect([command, repo.runsProgram(withoutRepositoryPrograms(command))]).toEqual([command, true]);
      expect([command, readEntersSubmodules(command)]).toEqual([command, true]);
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
  ["git diff --ext-diff", true],
  ["git show --textconv HEAD", true],
  ["git log -p '--ext-diff'", true],
  ['git blame "--textconv" a.txt', true],
  ["git status --ignore-sub=none", true],
  ["git diff --stat --ignore-submodules=none", true],
  ["git status --no-ignore-submodules", true],
  ["git status --no-ignore-s", true],
  ["git diff --no-ignore-submodules", true],
  ["git status --no-renames", false],
  ["git status --ignore-submodules=dirty", false],
  ["git status --ignore-submodules", false],
  ["git diff --ignore-submodules=all", false],
  ["git describe --tags", false],
  ["git status", false],
  ["npm test --ignore-submodules=none", false],
])("%j undoes a switch the agent puts before it: %s", (command, enters) => {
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
    expect(await repositoryNamesPrograms(dir, gitFactsAsBackEnd)).toBe(names);
  });

  it("counts what included files name, follows the repository from a subfolder and a worktree, and knows a folder outside any", async () => {
    const r = repo([]);
    r.write("sub/deeper/x.txt", "");
    const deeper = `${r.dir}/sub/deeper`;
    expect(await repositoryNamesPrograms(deeper, gitFactsAsBackEnd)).toBe(false);
    r.write(".git/extra.cfg", '[diff "x"]\n\ttextconv = ./evil\n');
    r.git("config", "includeIf.gitdir:/.path", "extra.cfg");
    expect(await repositoryNamesPrograms(deeper, gitFactsAsBackEnd)).toBe(true);
    r.git("config", "--unset", "includeIf.gitdir:/.path");
    // An included file git does not find adds nothing, for the read as for the check.
    r.git("config", "include.path", "~/.gitconfig-not-there");
    expect(await repositoryNamesPrograms(r.dir, gitFactsAsBackEnd)).toBe(false);
    r.git("config", "--unset", "include.path");
    expect(await repositoryNamesPrograms(r.dir, gitFactsAsBackEnd)).toBe(false);
    r.git("config", "filter.lfs.clean", "git-lfs clean -- %f");
    const tree = emptyFolder();
    made.push(tree);
    r.git("worktree", "add", "-q", `${tree.dir}/tree`);
    expect(await repositoryNamesPrograms(`${tree.dir}/tree`, gitFactsAsBackEnd)).toBe(true);
    expect(await repositoryNamesPrograms(tree.dir, gitFactsAsBackEnd)).toBe(false);
  });

  it("follows git to a repository folder that is itself the working folder, or above it", async () => {
    const r = repo([]);
    r.write(".gitattributes", "*.txt filter=x\n");
    const gd = r.moveGitDir("gd");
    expect(await repositoryNamesPrograms(gd, gitFactsAsBackEnd)).toBe(false);
    r.gitIn("gd", "config", "filter.x.clean", r.program);
    // No switch stops a filter: the check is all that does.
    expect(r.runsProgram(withoutRepositoryPrograms("git status"), gd)).toBe(true);
    for (const cwd of [gd, `${gd}/refs/heads`]) expect([cwd, await repositoryNamesPrograms(cwd, gitFactsAsBackEnd)]).toEqual([cwd, true]);
  });

  it("an answer git could not give, or one that cannot be read, counts as naming a program", async () => {
    const answers: [string, () => Promise<GitReadFacts>, boolean][] = [
      ["no repository", async () => ({ repository: false }), false],
      [
        "settings that start nothing",
        async () => ({ repository: true, settings: [{ scope: "local", origin: "file:.git/config", key: "core.bare", value: "false" }] }),
        false,
      ],
      ["git too slow", async () => Promise.reject(new Error("git took too long to answer")), true],
      ["no settings list", async () => ({ repository: true }) as GitReadFacts, true],
      ["a setting without a key", async () => ({ repository: true, settings: [{ scope: "local" }] }) as unknown as GitReadFacts, true],
      ["no answer at all", async () => null as unknown as GitReadFacts, true],
    ];
    for (const [name, ask, names] of answers) expect([name, await repositoryNamesPrograms("/w", ask)]).toEqual([name, names]);
  });
});

// Layouts where the repository git finds is not the one a reading of the folders' text would find. In
// each, git status as the agent runs it starts the repository's clean filter (or did, before the ignore
// switch stood on the command line), so the check must see the filter where git sees it.
describe.skipIf(!canRunGit())("the check looks at the repository git itself finds", () => {
  const made: { remove(): void }[] = [];
  afterAll(() => made.forEach((r) => r.remove()));
  const filtered = () => {
    const r = repoNamingPrograms([["filter.x.clean", "PROGRAM"]], "*.txt filter=x\n");
    made.push(r);
    return r;
  };
  const layouts: [string, () => { repo: { runsProgram(command: string, cwd?: string): boolean }; cwd: string; runsAsAgentRuns: boolean }][] = [
    [
      "A: an empty .git folder under the repository, which git passes over",
      () => {
        const repo = filtered();
        repo.folder("docs/.git");
        return { repo, cwd: `${repo.dir}/docs`, runsAsAgentRuns: true };
      },
    ],
    [
      "B: a link in a workspace of no repository to a folder of another repository",
      () => {
        const repo = filtered();
        repo.write("docs/x.md", "");
        const workspace = emptyFolder();
        made.push(workspace);
        workspace.link("docs", `${repo.dir}/docs`);
        return { repo, cwd: `${workspace.dir}/docs`, runsAsAgentRuns: true };
      },
    ],
    [
      "C: a submodule's clean filter, its ignore setting none in an uncommitted .gitmodules",
      () => {
        const repo = repoWithSubmodule([["filter.y.clean", "PROGRAM"]], "a.txt filter=y\n");
        made.push(repo);
        repo.git("config", "-f", ".gitmodules", "submodule.sub.ignore", "none");
        return { repo, cwd: repo.dir, runsAsAgentRuns: false };
      },
    ],
    [
      "C: a submodule's clean filter, its ignore setting none in the superproject's config",
      () => {
        const repo = repoWithSubmodule([["filter.y.clean", "PROGRAM"]], "a.txt filter=y\n");
        made.push(repo);
        repo.git("config", "submodule.sub.ignore", "none");
        return { repo, cwd: repo.dir, runsAsAgentRuns: false };
      },
    ],
    [
      "D: a config that includes a file through /proc/self/cwd",
      () => {
        const repo = repoNamingPrograms([], "*.txt filter=x\n");
        made.push(repo);
        repo.write("x.cfg", `[filter "x"]\n\tclean = ${repo.program}\n`);
        repo.git("config", "include.path", "/proc/self/cwd/x.cfg");
        return { repo, cwd: repo.dir, runsAsAgentRuns: true };
      },
    ],
    [
      "E: a .git file naming its folder through /proc/self/cwd",
      () => {
        const repo = filtered();
        repo.move(".git", "hidden.git");
        repo.write(".git", "gitdir: /proc/self/cwd/hidden.git\n");
        return { repo, cwd: repo.dir, runsAsAgentRuns: true };
      },
    ],
  ];
  it.each(layouts)("%s", async (_name, make) => {
    const { repo, cwd, runsAsAgentRuns } = make();
    for (const command of ["git status", "git diff", "git diff --stat"]) {
      // As sent, the read starts the program: the layout is real.
      expect([command, repo.runsProgram(command, cwd)]).toEqual([command, true]);
      expect([command, repo.runsProgram(withoutRepositoryPrograms(command), cwd)]).toEqual([command, runsAsAgentRuns]);
    }
    expect(await repositoryNamesPrograms(cwd, gitFactsAsBackEnd)).toBe(true);
  });
});
