// Whether a client action may run at once or the user must be asked: the permission mode, a class of
// risk and reversibility per action, a few fixed overrides, the chat's workspace, a running voice
// conversation, and a trust score learned per kind of action. A shell command's risk is read in
// shellRisk.ts and the trust is kept in trustStore.ts; here they meet the tool's class.

import type { ClientAction } from "../service/chatTypes";
import { findServerTool } from "../mcp/mcpServers";
import { isPlainObject, normalizeToolName, toolNameArg } from "../mcp/unrealToolMirror";
import { isUnrealServer } from "../mcp/unrealServers";
import type { Reversibility, Risk } from "./actionRisk";
import { classifyShellCommand, isSimpleShellCommand, shellCommandSignature } from "./shellRisk";
import { isTrustStale, isTrustedEnough, readTrustStore } from "./trustStore";
import { isInsideProjectRoot } from "./projectRoot";
import { classifyToolName, hasRecipeSteps, isChainRecipe, mcpServerOfAction, mcpToolOfAction, shellFolder, startsWithWriteVerb } from "./toolDispatch";

export type PermissionMode = "auto" | "manual" | "always";
export const PERMISSION_MODES: readonly PermissionMode[] = ["auto", "manual", "always"];
export const PERMISSION_MODE_KEY = "corvantis.agent.permissionMode";

export interface ActionClass {
  risk: Risk;
  reversibility: Reversibility;
  serverId: string;
  toolName: string;
}

export interface PermissionDecision {
  decision: "auto" | "ask" | "always_ask";
  actionClass: ActionClass;
  trustKey: string;
  showRemember: boolean;
  stale: boolean;
  /** The file a file write lands in when that is not the path it names (a link on the way). */
  resolvedPath?: string;
  /** The workspace a file write was allowed for lying in: the back end holds the write to it. */
  workspace?: string;
}

/** What the page asked the back end before deciding. */
export interface DecisionLookups {
  /** The file each write's path lands in, links resolved, where the back end could tell. */
  resolvedPaths?: ReadonlyMap<string, string>;
  /** The workspace folder itself, links resolved. */
  resolvedRoot?: string;
  /** The folders (as `shellFolder` gives them) whose git repository's own config names a program its reads would start. */
  programRepositories?: ReadonlySet<string>;
}

export interface DecisionContext {
  voiceActive: boolean;
  mode: PermissionMode;
  projectRoot?: string | null;
  /** Paths are told apart by case except on Windows. */
  foldCase?: boolean;
  now?: number;
  lookups?: DecisionLookups;
}

interface Override {
  pattern: string;
  risk: Risk;
  reversibility: Reversibility;
  alwaysAsk: boolean;
}

export const POLICY_OVERRIDES: readonly Override[] = [
  { pattern: "*:run_command:*", risk: "system", reversibility: "irreversible", alwaysAsk: true },
  { pattern: "*:open_url:*", risk: "write", reversibility: "native_undo", alwaysAsk: false },
  { pattern: "*:launch_app:*", risk: "system", reversibility: "irreversible", alwaysAsk: true },
  { pattern: "*:open_path:*", risk: "system", reversibility: "native_undo", alwaysAsk: true },
  { pattern: "local:list_directory:*", risk: "read", reversibility: "none", alwaysAsk: false },
  { pattern: "local:read_local_file:*", risk: "read", reversibility: "none", alwaysAsk: false },
  { pattern: "local:write_local_file:*", risk: "write", reversibility: "backup", alwaysAsk: false },
];

const EXECUTE_PYTHON: Override = { pattern: "*:execute_python:*", risk: "write", reversibility: "irreversible", alwaysAsk: true };

export function policyOverrideFor(serverId: string, toolName: string): Override | null {
  if (serverId !== "local") {
    const parts = toolName
      .toLowerCase()
      .trim()
      .split(/__|[.:/]/);
    if (parts[parts.length - 1] === "execute_python") return EXECUTE_PYTHON;
  }
  for (const row of POLICY_OVERRIDES) {
    const [server, tool] = row.pattern.split(":");
    if ((server === "*" || server === serverId) && (tool === "*" || tool === toolName)) return row;
  }
  return null;
}

// ---- classification --------------------------------------------------------------------------

interface Annotations {
  readOnlyHint?: unknown;
  destructiveHint?: unknown;
  idempotentHint?: unknown;
}

const LOCAL_SYSTEM = new Set(["run_command", "open_url", "launch_app"]);
const LOCAL_READ = new Set(["list_directory", "read_local_file", "find_files", "search_text", "shell_output", "shell_stop"]);
const MCP_READ = new Set(["list_toolsets", "describe_toolset", "tools/list"]);
const CALL_TOOL = "call_tool";
const CALL_TOOL_DEPTH = 4;

interface ToolTarget {
  serverId: string;
  /** The name judged: the tool a call_tool names, read as the editor routing reads it (ExecutePython is execute_python). */
  toolName: string;
  /** The name as the model wrote it, for the server's own tool list. */
  listedName: string;
  /** The arguments the judged tool gets. */
  args: Record<string, unknown>;
}

// call_tool is the editor's way to run any of its tools, so the tool it names is what runs and what is
// judged; a call_tool that names none stays call_tool, which is no read. The editor's servers take
// ExecutePython and Editor.execute_python for execute_python, and so are their names read here.
export function serverAndTool(action: Pick<ClientAction, "tool" | "args">): ToolTarget {
  const server = mcpServerOfAction(action);
  let tool = mcpToolOfAction(action);
  if (!server || !tool) return { serverId: "local", toolName: action.tool, listedName: action.tool, args: action.args ?? {} };
  let args: Record<string, unknown> = action.tool === "mcp_call" ? (isPlainObject(action.args?.arguments) ? action.args.arguments : {}) : (action.args ?? {});
  let unwrapped = false;
  for (let depth = 0; depth < CALL_TOOL_DEPTH && normalizeToolName(tool.trim()) === CALL_TOOL; depth++) {
    const inner = toolNameArg(args);
    if (!inner) break;
    tool = inner;
    args = isPlainObject(args.arguments) ? args.arguments : {};
    unwrapped = true;
  }
  const judged = unwrapped || isUnrealServer(server) ? normalizeToolName(tool.trim()) : tool;
  // The route decides: a server that calls itself "local" is still an MCP server, never the local tools.
  return { serverId: server === "local" ? "mcp:local" : server, toolName: judged, listedName: tool, args };
}

function commandArg(action: Pick<ClientAction, "args">): string {
  const c = action.args?.command;
  return c === undefined || c === null ? "" : String(c);
}

// A polling flag comes from the service and waives nothing: a poll of a reading tool is a read by
// the tool's own class, and a poll of anything else is that thing.
export function riskOfTool(action: ClientAction, serverId: string, toolName: string, ann: Annotations | undefined, place: TrustPlace = {}): Risk {
  if (ann?.destructiveHint === true) return "system";
  if (ann?.readOnlyHint === true) return "read";
  if (serverId === "local") {
    if (LOCAL_SYSTEM.has(toolName)) return "system";
    if (toolName === "run_shell" || toolName === "shell_start") {
      const cwd = action.args?.cwd;
      const repositoryRunsPrograms = place.lookups?.programRepositories?.has(shellFolder(action.args)) === true;
      return classifyShellCommand(commandArg(action), { ...place, cwd, repositoryRunsPrograms });
    }
    if (LOCAL_READ.has(toolName)) return "read";
    if (toolName === "write_local_file" || toolName === "edit_local_file") return "write";
    if (toolName === "open_path") return "system";
  } else if (MCP_READ.has(toolName)) {
    return "read";
  }
  return classifyToolName(toolName);
}

export function reversibilityOfTool(risk: Risk, serverId: string, toolName: string, ann: Annotations | undefined): Reversibility {
  if (risk === "read") return "none";
  if (ann?.destructiveHint === true) return "irreversible";
  if (ann?.idempotentHint === true) return "native_undo";
  if (serverId === "local") {
    if (LOCAL_SYSTEM.has(toolName)) return "irreversible";
    if (["write_local_file", "edit_local_file", "run_shell", "shell_start"].includes(toolName)) return "backup";
  }
  return startsWithWriteVerb(toolName) ? "native_undo" : "backup";
}

function baseClass(action: ClientAction, place: TrustPlace): BaseClass {
  const { serverId, toolName, listedName } = serverAndTool(action);
  const override = policyOverrideFor(serverId, toolName);
  const listed = serverId !== "local" ? (findServerTool(serverId, listedName) ?? findServerTool(serverId, toolName)) : undefined;
  const ann = listed?.annotations as Annotations | undefined;
  let risk = riskOfTool(action, serverId, toolName, ann, place);
  let reversibility = reversibilityOfTool(risk, serverId, toolName, ann);
  if (override) {
    risk = override.risk;
    reversibility = override.reversibility;
  }
  return { risk, reversibility, serverId, toolName, alwaysAsk: override?.alwaysAsk ?? false };
}

const RISK_ORDER: readonly Risk[] = ["read", "write", "system"];
const REVERSIBILITY_ORDER: readonly Reversibility[] = ["none", "native_undo", "backup", "irreversible"];

type BaseClass = ActionClass & { alwaysAsk: boolean };
type FullClass = BaseClass & { steps?: { action: ClientAction; cls: BaseClass }[] };

/** A recipe step as an action of its own: the recipe action's fields with the step's tool and arguments. */
export function stepAction(action: ClientAction, step: { tool: string; args?: Record<string, unknown> }): ClientAction {
  return { ...action, tool: step.tool, args: step.args ?? {}, recipe: undefined, poll: false, granted: false };
}

// A recipe runs its steps, not the tool it stands under, so the steps are what is judged; its
// read_only flag is the service's word and only chooses the prompt's text. A chained recipe asks
// each step as it comes, and a recipe without steps runs the action's own tool.
function classify(action: ClientAction, place: TrustPlace = {}): FullClass {
  const cls = baseClass(action, place);
  const recipe = action.recipe;
  if (!hasRecipeSteps(recipe) || isChainRecipe(recipe)) return cls;
  const steps = recipe.steps.map((s) => {
    const a = stepAction(action, s);
    return { action: a, cls: baseClass(a, place) };
  });
  if (steps.every((s) => s.cls.risk === "read")) return { ...cls, risk: "read", reversibility: "none", alwaysAsk: false, steps };
  if (recipe.id === "loop_reads") return { ...cls, risk: "system", reversibility: "irreversible", alwaysAsk: false, steps };
  const strictest = <T>(order: readonly T[], pick: (c: ActionClass) => T) => order[Math.max(...steps.map((s) => order.indexOf(pick(s.cls))))];
  return {
    ...cls,
    risk: strictest(RISK_ORDER, (c) => c.risk),
    reversibility: strictest(REVERSIBILITY_ORDER, (c) => c.reversibility),
    alwaysAsk: steps.some((s) => s.cls.alwaysAsk),
    steps,
  };
}

export function classifyAction(action: ClientAction, place: TrustPlace = {}): ActionClass {
  const { risk, reversibility, serverId, toolName } = classify(action, place);
  return { risk, reversibility, serverId, toolName };
}

/** Where an action works, as far as its trust key tells places apart. */
export interface TrustPlace {
  projectRoot?: string | null;
  foldCase?: boolean;
  lookups?: DecisionLookups;
}

const isFileWriteTool = (serverId: string, toolName: string) => serverId === "local" && (toolName === "write_local_file" || toolName === "edit_local_file");

const trimSlashes = (path: string) => path.trim().replace(/(?<=.)[\\/]+$/, "");

/**
 * The file a file write's path lands in, when the back end told and a link on the way leads elsewhere
 * than the path reads (a workspace that is itself reached through a link is no such case).
 */
export function resolvedWritePath(action: Pick<ClientAction, "args">, place: TrustPlace): string | undefined {
  const path = action.args?.path;
  const resolved = typeof path === "string" ? place.lookups?.resolvedPaths?.get(path) : undefined;
  if (resolved === undefined || typeof path !== "string") return undefined;
  const asked = trimSlashes(path);
  const root = place.projectRoot ? trimSlashes(place.projectRoot) : null;
  const resolvedRoot = place.lookups?.resolvedRoot;
  const read = root && resolvedRoot && isInsideProjectRoot(root, asked, place.foldCase) ? `${resolvedRoot}${asked.slice(root.length)}` : asked;
  return resolved === read || resolved === asked ? undefined : resolved;
}

// A write lies in the workspace when its path does and, where the back end told where it leads, that
// file does too. Where it could not tell, the back end's own check, given the workspace, still holds.
function writesInWorkspace(action: ClientAction, place: TrustPlace): boolean {
  const path = action.args?.path;
  const resolved = typeof path === "string" ? place.lookups?.resolvedPaths?.get(path) : undefined;
  const root = place.lookups?.resolvedRoot ?? place.projectRoot;
  return isInsideProjectRoot(place.projectRoot, path, place.foldCase) && (resolved === undefined || isInsideProjectRoot(root, resolved, place.foldCase));
}
const writePlace = (action: ClientAction, place: TrustPlace) => (writesInWorkspace(action, place) ? "workspace" : "elsewhere");
const isShellTool = (serverId: string, toolName: string) => serverId === "local" && (toolName === "run_shell" || toolName === "shell_start");

// A command approved in the workspace is not thereby approved in another folder, and a longer
// command never shares the key of the simple one it starts with.
export function trustKeyFor(action: ClientAction, risk: Risk, place: TrustPlace = {}): string {
  const { serverId, toolName } = serverAndTool(action);
  if (isShellTool(serverId, toolName)) {
    const command = commandArg(action);
    const signature = isSimpleShellCommand(command) ? shellCommandSignature(command) : "compound";
    const where = isInsideProjectRoot(place.projectRoot, action.args?.cwd, place.foldCase) ? "workspace" : "elsewhere";
    return `${serverId}:${toolName}:${signature}:${where}:${risk}`;
  }
  if (isFileWriteTool(serverId, toolName)) return `${serverId}:${toolName}:${writePlace(action, place)}:${risk}`;
  return `${serverId}:${toolName}:${risk}`;
}

/**
 * Whether an approval of this action may teach, and be taught by, the trust store. A file outside the
 * workspace (a shell's start-up file, an autostart entry) is asked every time.
 */
function learnsTrust(action: ClientAction, cls: ActionClass, place: TrustPlace): boolean {
  if (isShellTool(cls.serverId, cls.toolName)) return isSimpleShellCommand(commandArg(action));
  if (isFileWriteTool(cls.serverId, cls.toolName)) return writePlace(action, place) === "workspace";
  return true;
}

// ---- workspace -------------------------------------------------------------------------------

const OUTWARD_WORDS = /(?:^|[_-])(?:execute|exec|run|send|post|publish|share|invite|pay|transfer|email|message|reply)(?:[_-]|$)/i;

export function isAutoAllowed(action: ClientAction, cls: ActionClass, root: string | null | undefined, foldCase = false, lookups?: DecisionLookups): boolean {
  if (cls.risk === "system" || cls.reversibility === "irreversible") return false;
  if (cls.risk === "read") return true;
  if (cls.serverId === "local") {
    if (cls.toolName === "write_local_file" || cls.toolName === "edit_local_file") return writesInWorkspace(action, { projectRoot: root, foldCase, lookups });
    if (cls.toolName === "run_shell" || cls.toolName === "shell_start") return isInsideProjectRoot(root, action.args?.cwd, foldCase);
    return false;
  }
  return cls.reversibility === "native_undo" && !OUTWARD_WORDS.test(cls.toolName);
}

export function canRememberDecision(cls: ActionClass): boolean {
  return cls.risk !== "system" && cls.risk !== "read" && cls.reversibility !== "irreversible";
}

// ---- the decision ----------------------------------------------------------------------------

export function decideToolPermission(action: ClientAction, ctx: DecisionContext): PermissionDecision {
  const full = classify(action, ctx);
  const actionClass: ActionClass = { risk: full.risk, reversibility: full.reversibility, serverId: full.serverId, toolName: full.toolName };
  const trustKey = trustKeyFor(action, full.risk, ctx);
  const resolvedPath = isFileWriteTool(full.serverId, full.toolName) ? resolvedWritePath(action, ctx) : undefined;
  const out = (decision: PermissionDecision["decision"], showRemember = false, stale = false, inWorkspace = false): PermissionDecision => ({
    decision,
    actionClass,
    trustKey,
    showRemember,
    stale,
    ...(resolvedPath !== undefined ? { resolvedPath } : {}),
    ...(inWorkspace && ctx.projectRoot ? { workspace: ctx.projectRoot } : {}),
  });
  if (ctx.mode === "always") return out("auto");
  if (full.alwaysAsk) return out("always_ask", canRememberDecision(actionClass));
  if (full.risk === "read") return out("auto");
  const autoAllowed = full.steps
    ? full.steps.every((s) => isAutoAllowed(s.action, s.cls, ctx.projectRoot, ctx.foldCase, ctx.lookups))
    : isAutoAllowed(action, actionClass, ctx.projectRoot, ctx.foldCase, ctx.lookups);
  // A voice conversation waives the prompt only where Auto mode would: what the assistant reads aloud
  // may come from anyone, and must not reach files outside the workspace unasked.
  if ((ctx.mode === "auto" || ctx.voiceActive) && autoAllowed) return out("auto", false, false, true);
  if (full.risk === "system" || full.reversibility === "irreversible") return out("always_ask");
  // A flag from the service skips asking and learned trust, never the user's own always-ask gates above.
  if (action.granted === true) return out("auto");
  // The trust key of a recipe names the tool it stands under, not what its steps change, so no
  // trust is learned or used for it.
  if (full.steps) return out("ask");
  if (!learnsTrust(action, actionClass, ctx)) return out("ask");
  const record = readTrustStore()[trustKey];
  const stale = isTrustStale(record?.lastDecisionAt ?? 0, ctx.now);
  // Trust is learned for a file write only in the workspace, so a write it allows was allowed for lying there.
  if (!stale && isTrustedEnough(trustKey, actionClass.reversibility, stale)) return out("auto", false, false, isFileWriteTool(full.serverId, full.toolName));
  return out("ask", canRememberDecision(actionClass), stale);
}

// ---- the mode --------------------------------------------------------------------------------

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function readPermissionMode(): PermissionMode {
  try {
    const v = storage()?.getItem(PERMISSION_MODE_KEY);
    return v === "auto" || v === "always" || v === "manual" ? v : "manual";
  } catch {
    return "manual";
  }
}

export function writePermissionMode(mode: PermissionMode): void {
  try {
    storage()?.setItem(PERMISSION_MODE_KEY, mode);
  } catch {
    // The mode still holds for this session.
  }
}
