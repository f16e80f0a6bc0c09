// The assistant asks for tools by their model-facing names with snake_case arguments; this turns each
// call into one back-end command with camelCase arguments (or an MCP call) and hands the command's
// result back unchanged, so back-end error texts reach the model word for word.

import type { ClientAction, ToolRecipe } from "../service/chatTypes";
import { MCP_MODEL_CALL_TIMEOUT_MS, settleWithin } from "../mcp/mcpHost";
import { callMcpTool } from "../mcp/mcpToolCall";
import { isUnrealServer } from "../mcp/unrealServers";
import { invoke } from "../shell/bridge";
import { type GitReadFacts, withoutRepositoryPrograms } from "./gitReads";

export { isUnrealServer, MCP_MODEL_CALL_TIMEOUT_MS };

/** The local tool capabilities sent with every chat turn, in the order the service expects them. */
export const localToolCapabilities: readonly string[] = Object.freeze([
  "read_lines",
  "find_files",
  "search_text",
  "edit_local_file",
  "run_shell",
  "shell_start",
  "shell_output",
  "shell_stop",
  "read_batch",
  "write_chain",
  "live_steps",
]);

export const DEFAULT_ROUND_LIMIT = 6;
export const MAX_ROUND_LIMIT = 128;
export const LOCAL_MCP_WRITE_GAP_MS = 400;
export const RECIPE_STEP_TIMEOUT_MS = MCP_MODEL_CALL_TIMEOUT_MS + 10_000;
const READ_FILE_MAX_BYTES = 512_000;

type Args = Record<string, unknown>;

// ---- argument conversions --------------------------------------------------------------------

export function argText(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

function textOrNull(value: unknown): string | null {
  return value ? String(value) : null;
}

/**
 * The folder a shell command is started in, as the back end is given it: "" for the program's own
 * folder. Whatever is judged of that folder beforehand is asked of this same text.
 */
export function shellFolder(args: Args | undefined): string {
  return textOrNull(args?.cwd) ?? "";
}

export function toPositiveInt(value: unknown): number | null {
  let n: number;
  if (typeof value === "number") n = value;
  else if (typeof value === "string") n = parseInt(value, 10);
  else return null;
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : null;
}

export function toArgsObject(value: unknown): Args {
  if (value && typeof value === "object" && !Array.isArray(value)) return value as Args;
  if (typeof value === "string") {
    try {
      const parsed: unknown = JSON.parse(value);
      if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) return parsed as Args;
    } catch {
      // Not JSON: no arguments.
    }
  }
  return {};
}

export function errorText(error: unknown, fallback: string): string {
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string" && (error as { message: string }).message) {
    return (error as { message: string }).message;
  }
  if (typeof error === "string" && error.trim()) return error.trim();
  return fallback;
}

// ---- wrappers of the local commands ----------------------------------------------------------

export const listLocalDir = (path: string) => invoke<unknown[]>("list_dir", { path });
export const readLocalFile = (path: string, maxBytes = READ_FILE_MAX_BYTES) => invoke<string>("read_file", { path, maxBytes });
export const writeLocalFile = (path: string, content: string) => invoke<unknown>("write_file", { path, content });
/** The file a write to the path would land in, every link on the way resolved. */
export const resolveLocalPath = (path: string) => invoke<{ path?: unknown }>("resolve_path", { path });
/** What git itself finds in the folder a git read will run in: its repository and that repository's own settings. */
export const gitReadFacts = (cwd: string) => invoke<GitReadFacts>("git_read_facts", { cwd });
/** Saves downloaded bytes (a generated image, a document export) where the user chose. */
export function writeLocalBytes(path: string, bytes: Uint8Array): Promise<unknown> {
  // String.fromCharCode takes its arguments on the stack: the binary text is built in slices.
  let binary = "";
  for (let at = 0; at < bytes.length; at += 32768) binary += String.fromCharCode(...bytes.subarray(at, at + 32768));
  const contentsBase64 = btoa(binary);
  return invoke<unknown>("write_bytes", { path, contentsBase64, contents_base64: contentsBase64 });
}
export const runLocalCommand = (command: string, cwd?: string | null) => invoke<unknown>("run_command", { command, cwd: cwd ?? null, timeoutSecs: 30 });
export const openLocalPath = (path: string, app?: string | null) => invoke<void>("open_path", { path, app: app ?? null });
export const openExternalUrl = (url: string) => invoke<void>("open_url", { url });
export const launchLocalApp = (name: string, target?: string | null) => invoke<unknown>("launch_app", { name, target: target ?? null });

// ---- MCP names -------------------------------------------------------------------------------

export function parseMcpToolName(name: string): { serverId: string; tool: string } | null {
  if (!name.startsWith("mcp__")) return null;
  const parts = name.slice(5).split("__");
  if (parts.length < 2) return null;
  return { serverId: parts[0].replace(/_/g, "-"), tool: parts.slice(1).join("__") };
}

export function mcpServerOfAction(action: Pick<ClientAction, "tool" | "args">): string | null {
  if (action.tool === "mcp_call") return argText(action.args?.server_id).trim() || null;
  if (!action.tool.startsWith("mcp__")) return null;
  const server = action.tool.slice(5).split("__")[0];
  return server ? server.replace(/_/g, "-") : null;
}

export function mcpToolOfAction(action: Pick<ClientAction, "tool" | "args">): string | null {
  if (action.tool === "mcp_call") return argText(action.args?.tool).trim() || null;
  if (!action.tool.startsWith("mcp__")) return null;
  const parts = action.tool.split("__");
  return parts.length >= 3 ? parts.slice(2).join("__") : null;
}

/**
 * Why an action cannot be run at all (no tool name, or no id to answer it under), or null. The name
 * helpers below read `tool` as a text, so such an action is answered before anything reads it.
 */
export function malformedActionError(action: { tool?: unknown; action_id?: unknown }): string | null {
  const tool = action.tool;
  if (typeof tool !== "string" || tool.trim() === "") return `Unknown tool: ${tool === undefined ? "(none)" : JSON.stringify(tool)}`;
  if (typeof action.action_id !== "string" || action.action_id === "") return `Not run: the ${tool} action came without an action id.`;
  return null;
}

// ---- dispatch --------------------------------------------------------------------------------

type Route = (a: Args) => Promise<unknown>;

// The workspace a file write was allowed for lying in: the back end holds the write to it.
const workspaceArg = (a: Args) => (typeof a.workspace === "string" && a.workspace ? { workspace: a.workspace } : {});

const ROUTES: Record<string, Route> = {
  list_directory: (a) => invoke("list_dir", { path: argText(a.path) }),
  read_local_file: (a) =>
    (a.offset !== undefined && a.offset !== null) || (a.limit !== undefined && a.limit !== null)
      ? invoke("read_file_lines", { path: argText(a.path), offset: toPositiveInt(a.offset), limit: toPositiveInt(a.limit) })
      : invoke("read_file", { path: argText(a.path), maxBytes: READ_FILE_MAX_BYTES }),
  find_files: (a) => invoke("find_files", { root: argText(a.root ?? a.path), pattern: argText(a.pattern), maxResults: toPositiveInt(a.max_results) }),
  search_text: (a) =>
    invoke("search_text", {
      root: argText(a.root ?? a.path),
      query: argText(a.query),
      filePattern: a.file_pattern ? String(a.file_pattern) : null,
      caseSensitive: a.case_sensitive === true,
      maxResults: toPositiveInt(a.max_results),
    }),
  edit_local_file: (a) =>
    invoke("edit_file", {
      path: argText(a.path),
      oldText: argText(a.old_text),
      newText: argText(a.new_text),
      replaceAll: a.replace_all === true,
      ...workspaceArg(a),
    }),
  run_shell: (a) =>
    invoke("shell_run", { command: withoutRepositoryPrograms(argText(a.command)), cwd: shellFolder(a) || null, timeoutSecs: toPositiveInt(a.timeout_secs) }),
  shell_start: (a) => invoke("shell_start", { command: withoutRepositoryPrograms(argText(a.command)), cwd: shellFolder(a) || null }),
  shell_output: (a) => invoke("shell_output", { handle: argText(a.handle) }),
  shell_stop: (a) => invoke("shell_stop", { handle: argText(a.handle) }),
  write_local_file: (a) => invoke("write_file", { path: argText(a.path), content: argText(a.content), ...workspaceArg(a) }),
  run_command: (a) => invoke("run_command", { command: argText(a.command), cwd: textOrNull(a.cwd), timeoutSecs: 30 }),
  open_path: async (a) => {
    const path = argText(a.path);
    await invoke("open_path", { path, app: textOrNull(a.app) });
    return { ok: true, path };
  },
  open_url: async (a) => {
    const url = argText(a.url);
    await invoke("open_url", { url });
    return { ok: true, url };
  },
  launch_app: (a) => invoke("launch_app", { name: argText(a.name), target: textOrNull(a.target) }),
  mcp_call: (a) => callMcpTool(argText(a.server_id), argText(a.tool), toArgsObject(a.arguments)),
};

/** Runs one model tool call; the promise fails with the back end's own error text. */
export async function executeAgentTool(tool: string, args: unknown): Promise<unknown> {
  const route = Object.prototype.hasOwnProperty.call(ROUTES, tool) ? ROUTES[tool] : undefined;
  if (route) return route(toArgsObject(args));
  const mcp = parseMcpToolName(tool);
  if (mcp) return callMcpTool(mcp.serverId, mcp.tool, toArgsObject(args));
  throw new Error(`Unknown tool: ${tool}`);
}

// ---- tool-name verb classes ------------------------------------------------------------------

const SYSTEM_VERBS = ["delete", "drop", "remove", "purge", "format", "run", "kill", "cancel"];
const READ_VERBS = ["get", "list", "describe", "read", "search", "query", "fetch", "inspect", "find", "check", "count", "ping", "health"];
const WRITE_VERBS = [
  "create",
  "set",
  "update",
  "modify",
  "add",
  "place",
  "insert",
  "execute",
  "write",
  "apply",
  "translate",
  "duplicate",
  "focus",
  "generate",
  "import",
  "export",
  "resize",
  "copy",
  "merge",
  "autofill",
  "move",
  "rename",
  "rotate",
  "scale",
];
const ALL_VERBS = new Set([...SYSTEM_VERBS, ...READ_VERBS, ...WRITE_VERBS]);

// The name without its one optional leading word (blender_get_scene → get_scene), unless that word is a verb.
function verbPart(name: string): string {
  const lower = name.toLowerCase().trim();
  const m = /^([a-z0-9]+)[_-](.+)$/.exec(lower);
  if (m && !ALL_VERBS.has(m[1])) return m[2];
  return lower;
}

function startsWithVerb(rest: string, verbs: readonly string[]): boolean {
  return verbs.some((v) => rest === v || rest.startsWith(`${v}_`) || rest.startsWith(`${v}-`));
}

export type VerbClass = "read" | "write" | "system";

export function classifyToolName(name: string, action?: Pick<ClientAction, "poll">): VerbClass {
  if (action?.poll === true) return "read";
  const rest = verbPart(name);
  if (startsWithVerb(rest, SYSTEM_VERBS)) return "system";
  if (startsWithVerb(rest, READ_VERBS) || /^(?:[a-z0-9]+[_-])?(?:plan_actions|preview_plan)$/.test(name.toLowerCase().trim())) return "read";
  return "write";
}

export function startsWithWriteVerb(name: string): boolean {
  return startsWithVerb(verbPart(name), WRITE_VERBS);
}

export function humanizeToolName(name: string): string {
  return name.replace(/[_-]+/g, " ").replace(/\s+/g, " ").trim();
}

// ---- workspace paths -------------------------------------------------------------------------

const WORKSPACE_TOOLS = new Set([
  "list_directory",
  "read_local_file",
  "write_local_file",
  "edit_local_file",
  "open_path",
  "find_files",
  "search_text",
  "run_shell",
  "shell_start",
  "run_command",
]);

function isAbsolutePath(path: string): boolean {
  return /^[A-Za-z]:[\\/]/.test(path) || path.startsWith("\\\\") || path.startsWith("/");
}

function comparable(path: string, foldCase: boolean): string {
  const p = path.replace(/\\/g, "/").replace(/\/$/, "");
  return foldCase ? p.toLowerCase() : p;
}

/**
 * An absolute path outside the root that passes through a folder of the root's own name is moved
 * under the root (the model often guesses the user's home for the project). Case is ignored only on
 * Windows, where the file system does so too.
 */
export function relocateIntoWorkspace(root: string, path: string, foldCase = false): string {
  const r = comparable(root, foldCase);
  const p = comparable(path, foldCase);
  if (p === r || p.startsWith(`${r}/`)) return path;
  const rootSegs = root.split(/[\\/]+/).filter(Boolean);
  const name = rootSegs[rootSegs.length - 1] ?? "";
  if (!name) return path;
  const segs = path.split(/[\\/]+/).filter(Boolean);
  const same = (a: string) => (foldCase ? a.toLowerCase() === name.toLowerCase() : a === name);
  const i = segs.findIndex(same);
  if (i < 0) return path;
  const rest = segs.slice(i + 1);
  return rest.length ? joinRelative(root, rest.join("/")) : root;
}

function joinRelative(root: string, path: string): string {
  const sep = /^[A-Za-z]:/.test(root) || root.includes("\\") ? "\\" : "/";
  let prefix = "";
  let body = root;
  const drive = /^([A-Za-z]:)/.exec(root);
  if (drive) {
    prefix = drive[1];
    body = root.slice(2);
  } else if (root.startsWith("\\\\")) {
    prefix = "\\\\";
    body = root.slice(2);
  } else if (root.startsWith("/")) {
    prefix = "/";
    body = root.slice(1);
  }
  const base = body.split(/[\\/]+/).filter(Boolean);
  const segs = [...base];
  for (const seg of path.split(/[\\/]+/)) {
    if (!seg || seg === ".") continue;
    if (seg === "..") {
      // Never above the root: ".." only removes what was added below it.
      if (segs.length > base.length) segs.pop();
      continue;
    }
    segs.push(seg);
  }
  const joined = segs.join(sep);
  if (drive) return `${prefix}${sep}${joined}`;
  return `${prefix}${joined}`;
}

export function resolveWorkspacePath(root: string, path: string, foldCase = false): string {
  if (!path || path.startsWith("~")) return path;
  if (isAbsolutePath(path)) return relocateIntoWorkspace(root, path, foldCase);
  return joinRelative(root, path);
}

function isBlank(value: unknown): boolean {
  return typeof value !== "string" || value.trim() === "";
}

export function rootToolArgs(tool: string, args: Args | undefined, root: string, foldCase = false): Args {
  const out: Args = { ...(args ?? {}) };
  if (!WORKSPACE_TOOLS.has(tool)) return out;
  for (const key of ["path", "root", "cwd"]) {
    if (!isBlank(out[key])) out[key] = resolveWorkspacePath(root, out[key] as string, foldCase);
  }
  if ((tool === "run_shell" || tool === "shell_start" || tool === "run_command") && isBlank(out.cwd)) out.cwd = root;
  if ((tool === "find_files" || tool === "search_text") && isBlank(out.root) && isBlank(out.path)) out.root = root;
  if (tool === "list_directory" && isBlank(out.path)) out.path = root;
  return out;
}

export function rootClientAction(action: ClientAction, root: string | null | undefined, foldCase = false): ClientAction {
  if (!root) return action;
  const rooted: ClientAction = { ...action, args: rootToolArgs(action.tool, action.args, root, foldCase) };
  if (action.recipe?.steps?.length) {
    rooted.recipe = {
      ...action.recipe,
      steps: action.recipe.steps.map((s) => ({ ...s, args: rootToolArgs(s.tool, s.args, root, foldCase) })),
    };
  }
  return rooted;
}

// ---- recipes ---------------------------------------------------------------------------------

export interface RecipeStep {
  tool: string;
  args?: Args;
}

export type RecipeEntry = { tool: string; args: Args; result: unknown } | { tool: string; args: Args; error: string };

export interface RecipeResult {
  recipe_id: string;
  steps: RecipeEntry[];
}

export type StepAnswer = "ok" | "denied" | "stop";

export function hasRecipeSteps(recipe: ToolRecipe | undefined): recipe is ToolRecipe & { id: string; steps: RecipeStep[] } {
  return !!recipe && typeof recipe.id === "string" && recipe.id !== "" && Array.isArray(recipe.steps) && recipe.steps.length > 0;
}

export function isChainRecipe(recipe: ToolRecipe | undefined): boolean {
  return recipe?.id === "loop_chain";
}

function stepServer(step: RecipeStep): string | null {
  return mcpServerOfAction({ tool: step.tool, args: step.args });
}

function stepLabel(step: RecipeStep): string {
  const inner = step.args?.tool;
  return typeof inner === "string" && inner ? inner : step.tool;
}

// The step itself is not cancelled: a tool call cannot be taken back once it left.
function withStepTimeout<T>(step: RecipeStep, run: Promise<T>): Promise<T> {
  return settleWithin(run, RECIPE_STEP_TIMEOUT_MS, () => new Error(`${stepLabel(step)}: timeout after ${Math.floor(RECIPE_STEP_TIMEOUT_MS / 1000)}s`));
}

async function runStep(step: RecipeStep): Promise<RecipeEntry> {
  const args = step.args ?? {};
  try {
    return { tool: step.tool, args, result: await withStepTimeout(step, executeAgentTool(step.tool, args)) };
  } catch (err) {
    return { tool: step.tool, args, error: errorText(err, "Step failed") };
  }
}

export async function runToolRecipe(
  recipe: ToolRecipe & { id: string; steps: RecipeStep[] },
  onProgress?: (done: number, total: number) => void,
  askStep?: (step: RecipeStep, index: number) => Promise<StepAnswer> | StepAnswer,
): Promise<RecipeResult> {
  const steps = recipe.steps;
  const total = steps.length;
  if (recipe.id === "loop_reads") {
    onProgress?.(total, total);
    let unrealTail: Promise<unknown> = Promise.resolve();
    const entries = steps.map((step) => {
      if (!isUnrealServer(stepServer(step))) return runStep(step);
      // The editor runs one call at a time: each Unreal step waits for the one before it.
      const entry = unrealTail.then(() => runStep(step));
      unrealTail = entry;
      return entry;
    });
    return { recipe_id: recipe.id, steps: await Promise.all(entries) };
  }
  const chain = isChainRecipe(recipe);
  const out: RecipeEntry[] = [];
  for (let i = 0; i < total; i++) {
    const step = steps[i];
    if (chain) {
      const answer = askStep ? await askStep(step, i) : "denied";
      if (answer === "stop") break;
      if (answer === "denied") {
        out.push({ tool: step.tool, args: step.args ?? {}, error: "User denied" });
        break;
      }
    }
    onProgress?.(i + 1, total);
    const entry = await runStep(step);
    out.push(entry);
    if ("error" in entry) break;
  }
  return { recipe_id: recipe.id, steps: out };
}

// ---- the action loop's small rules -----------------------------------------------------------

export interface ActionRegistry {
  inflight: Set<string>;
  done: Set<string>;
}

export function newActionRegistry(): ActionRegistry {
  return { inflight: new Set(), done: new Set() };
}

export function actionKey(action: Pick<ClientAction, "action_id">): string {
  return `action:${action.action_id ?? ""}`;
}

export function claimAction(key: string, isPoll: boolean, registry: ActionRegistry, force = false): "send" | "in_flight" | "duplicate" {
  if (isPoll) return "send";
  if (registry.inflight.has(key)) return "in_flight";
  if (registry.done.has(key) && !force) return "duplicate";
  registry.inflight.add(key);
  return "send";
}

export function settleAction(key: string, registry: ActionRegistry, outcome: "ok" | "drop"): void {
  registry.inflight.delete(key);
  if (outcome === "ok") registry.done.add(key);
}

export function roundLimitForBatch(actions: Pick<ClientAction, "round_limit">[]): number {
  let limit = DEFAULT_ROUND_LIMIT;
  for (const a of actions) {
    const n = Number(a.round_limit);
    if (a.round_limit !== undefined && a.round_limit !== null && Number.isFinite(n)) limit = Math.max(limit, Math.trunc(n));
  }
  return Math.min(MAX_ROUND_LIMIT, Math.max(1, limit));
}

/** The tool an action really calls: the `tool` argument of an MCP call, else its own name. */
export function innerToolName(action: Pick<ClientAction, "tool" | "args">): string {
  const inner = action.args?.tool;
  return typeof inner === "string" && inner ? inner : action.tool;
}

const NON_COUNTING = /(?:^|_)(?:approve|accept|confirm|execute_plan|apply_plan)(?:_|$)/i;

// Judged by the tool the action calls, never by an argument beside it: a write with tool:"approve"
// among its arguments is still a round.
export function countsTowardRoundLimit(action: ClientAction): boolean {
  if (action.poll === true || action.granted === true) return false;
  return !NON_COUNTING.test((mcpToolOfAction(action) ?? action.tool).replace(/-/g, "_"));
}

export function toolResultError(result: unknown): string | null {
  if (!result || typeof result !== "object" || (result as { isError?: unknown }).isError !== true) return null;
  const content = (result as { content?: unknown }).content;
  const texts = Array.isArray(content)
    ? content.filter((c) => c && typeof c === "object" && typeof (c as { text?: unknown }).text === "string").map((c) => (c as { text: string }).text)
    : [];
  return texts.join("\n").trim() || "The tool reported an error";
}

export function needsLocalMcpSpacing(action: ClientAction, isLocalServer: boolean): boolean {
  return isLocalServer && action.poll !== true;
}

export function isLocalMcpWrite(action: ClientAction, isLocalServer: boolean): boolean {
  // The verb is read from the server's own tool name: an "mcp__server__tool" name read whole starts
  // with "mcp", so every call, reads included, would count as a write and space the next one.
  return needsLocalMcpSpacing(action, isLocalServer) && classifyToolName(mcpToolOfAction(action) ?? innerToolName(action)) === "write";
}
