// What the page asks the back end before it decides on an action: where each file write's path lands
// once links are resolved (the back end's resolve_path), and whether a git read's repository, as git
// finds it in the read's folder (git_read_facts), names a program that the read would start (gitReads.ts). A look-up that fails tells nothing: the decision
// then goes by the path's text, and the back end's own check of a write given its workspace still holds.

import type { ClientAction } from "../service/chatTypes";
import type { DecisionLookups } from "./permissions";
import { gitReadFacts, hasRecipeSteps, isChainRecipe, resolveLocalPath, shellFolder } from "./toolDispatch";
import { isGitRead, repositoryNamesPrograms } from "./gitReads";

type Step = Pick<ClientAction, "tool" | "args">;

const FILE_WRITES = new Set(["write_local_file", "edit_local_file"]);
const SHELL_RUNS = new Set(["run_shell", "shell_start"]);

// The action and, for a recipe judged as a whole, its steps.
function stepsOf(action: ClientAction): Step[] {
  if (!hasRecipeSteps(action.recipe) || isChainRecipe(action.recipe)) return [action];
  return [action, ...action.recipe.steps.map((s) => ({ tool: s.tool, args: s.args ?? {} }))];
}

async function resolved(path: string): Promise<string | null> {
  try {
    const answer = await resolveLocalPath(path);
    return typeof answer?.path === "string" ? answer.path : null;
  } catch {
    return null;
  }
}

export async function lookUpBeforeDeciding(action: ClientAction, root: string | null): Promise<DecisionLookups> {
  const steps = stepsOf(action);
  const paths = new Set(steps.filter((s) => FILE_WRITES.has(s.tool) && typeof s.args?.path === "string").map((s) => s.args?.path as string));
  // The folder the read starts in, the program's own where none is given.
  const folders = new Set(steps.filter((s) => SHELL_RUNS.has(s.tool) && isGitRead(String(s.args?.command ?? ""))).map((s) => shellFolder(s.args)));
  const resolvedPaths = new Map<string, string>();
  const programRepositories = new Set<string>();
  let resolvedRoot: string | undefined;
  await Promise.all([
    ...[...paths].map(async (p) => {
      const r = await resolved(p);
      if (r !== null) resolvedPaths.set(p, r);
    }),
    ...(paths.size > 0 && root
      ? [
          resolved(root).then((r) => {
            if (r !== null) resolvedRoot = r;
          }),
        ]
      : []),
    ...[...folders].map(async (cwd) => {
      if (await repositoryNamesPrograms(cwd, gitReadFacts)) programRepositories.add(cwd);
    }),
  ]);
  return { resolvedPaths, programRepositories, ...(resolvedRoot !== undefined ? { resolvedRoot } : {}) };
}

/**
 * The action with the workspace its file writes were allowed for lying in given to the back end, which
 * then refuses a write that lands outside it; no other workspace stays in the arguments.
 */
export function withWriteWorkspace<T extends Step>(step: T, workspace: string | undefined): T {
  if (!FILE_WRITES.has(step.tool)) return step;
  const { workspace: _given, ...args } = step.args ?? {};
  return { ...step, args: workspace ? { ...args, workspace } : args };
}
