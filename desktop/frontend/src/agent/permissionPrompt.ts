// The permission prompt: one at a time, in the order actions asked, each with an 8-minute deadline
// fixed when it asked; what the user answers teaches the trust store.

import type { ClientAction } from "../service/chatTypes";
import type { LocaleStrings } from "../i18n/locale";
import { findMcpServer } from "../mcp/mcpServers";
import { isPlainObject } from "../mcp/unrealToolMirror";
import type { Risk } from "./actionRisk";
import { serverAndTool, type PermissionDecision } from "./permissions";
import { recordPermissionDecision } from "./trustStore";
import { humanizeToolName, mcpServerOfAction, mcpToolOfAction } from "./toolDispatch";
import { PERMISSION_TEXTS } from "../i18n/areas/permissionPrompt";

export const PERMISSION_TIMEOUT_MS = 480_000;
export const USER_DENIED = "User denied";
export const PROMPT_TIMED_OUT = "Not run: nobody answered the permission prompt in time. Ask the user before trying again.";

export type PromptAnswer = "allow" | "deny" | "timeout";

/** What the screen shows while a prompt is open (the turn state's pending permission). */
export interface PermissionRequest {
  action: ClientAction;
  decision: PermissionDecision;
  serverDisplayName: string | null;
}

/** Where a prompt belongs: its run, and the place the open prompt is shown. */
export interface PromptHost {
  isLive(): boolean;
  signal: AbortSignal;
  setPermissionRequest(request: PermissionRequest | null): void;
}

interface OpenPrompt {
  finish(answer: PromptAnswer, learn: { remember: boolean } | null): void;
  decision: PermissionDecision;
}

let chain: Promise<unknown> = Promise.resolve();
let open: OpenPrompt | null = null;
let lastApprovedKey: string | null = null;

/** The trust key of the last action the user allowed; the undo offer teaches it. */
export function lastApprovedTrustKey(): string | null {
  return lastApprovedKey;
}

export function askToolPermission(
  action: ClientAction,
  decision: PermissionDecision,
  host: PromptHost,
  opts: { now?: () => number; serverDisplayName?: string | null } = {},
): Promise<PromptAnswer> {
  const now = opts.now ?? Date.now;
  const deadline = now() + PERMISSION_TIMEOUT_MS;
  const mine = chain.then(
    () =>
      new Promise<PromptAnswer>((resolve) => {
        if (!host.isLive() || host.signal.aborted) return resolve("deny");
        const left = deadline - now();
        if (left <= 0) return resolve("timeout");
        let done = false;
        const finish = (answer: PromptAnswer, learn: { remember: boolean } | null) => {
          if (done) return;
          done = true;
          clearTimeout(timer);
          host.signal.removeEventListener("abort", onStop);
          if (open === prompt) open = null;
          if (learn) {
            recordPermissionDecision(decision.trustKey, answer === "allow" ? "approve" : "deny", answer === "allow" && learn.remember);
            if (answer === "allow") lastApprovedKey = decision.trustKey;
          }
          host.setPermissionRequest(null);
          resolve(answer);
        };
        // Stopping the run answers "deny" and teaches nothing.
        const onStop = () => finish("deny", null);
        const timer = setTimeout(() => finish("timeout", null), left);
        const prompt: OpenPrompt = { finish, decision };
        open = prompt;
        host.signal.addEventListener("abort", onStop);
        host.setPermissionRequest({ action, decision, serverDisplayName: opts.serverDisplayName ?? null });
      }),
  );
  // One failing prompt never blocks the ones behind it.
  chain = mine.catch(() => undefined);
  return mine;
}

/** The modal's answer to the open prompt. */
export function resolvePermissionPrompt(allow: boolean, timedOut = false, remember = false): void {
  const p = open;
  if (!p) return;
  if (timedOut) p.finish("timeout", null);
  else p.finish(allow ? "allow" : "deny", { remember: allow && remember && p.decision.showRemember });
}

/** For tests: forget the queue and the open prompt. */
export function resetPermissionPrompts(): void {
  chain = Promise.resolve();
  open = null;
  lastApprovedKey = null;
}

// ---- texts -----------------------------------------------------------------------------------

export interface PermissionDescription {
  summary: string;
  risk: Risk;
  riskLabel: string;
  /** What will run, shown on the face of the prompt: the technical label's first lines, shortened. */
  preview: string;
  /** Everything that will run, for the details. */
  technicalLabel: string;
  toolName: string;
}

const PREVIEW_LINES = 8;
const PREVIEW_LINE_CHARS = 160;
const PREVIEW_CHARS = 900;

export const REVIT_TARGETS: Record<string, [string, string]> = {
  get_document_info: ["project info", "información del proyecto"],
  list_levels: ["levels", "niveles"],
  get_levels: ["levels", "niveles"],
  get_all_levels: ["levels", "niveles"],
  list_families: ["families", "familias"],
  get_families: ["families", "familias"],
  list_views: ["views", "vistas"],
  list_rooms: ["rooms", "habitaciones"],
  list_sheets: ["sheets", "planos"],
  list_walls: ["walls", "muros"],
};

function text(value: unknown): string {
  return value === undefined || value === null ? "" : String(value).trim();
}

function shortPath(path: string): string {
  const segs = path.split(/[\\/]+/).filter(Boolean);
  return segs.length <= 2 ? path : `…/${segs.slice(-2).join("/")}`;
}

export function hostOf(url: string): string {
  try {
    return new URL(url).hostname || url;
  } catch {
    return url;
  }
}

function isMcpAction(action: ClientAction): boolean {
  return action.tool === "mcp_call" || action.tool.startsWith("mcp__");
}

// What changes how a text reads or draws as nothing: controls (line breaks and tabs aside), format
// characters (bidirectional overrides and isolates, zero-width ones), line and paragraph separators,
// spaces other than the plain one, the fillers and the braille pattern that draw as blank, and the marks
// that draw as nothing on the letter before them (the grapheme joiner, variation selectors, Khmer's
// inherent vowels, Mongolian's variation selectors).
const HIDDEN = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Zs}\u115f\u1160\u2800\u3164\uffa0\u034f\u17b4\u17b5\u180b-\u180f\ufe00-\ufe0f\u{e0100}-\u{e01ef}]/gu;
// Combining marks stacked three or more on one letter, which draw over the lines around them; languages
// that stack marks stack two.
const MARK_STACK = /\p{M}{3,}/gu;

const codeOf = (c: string) => {
  const code = (c.codePointAt(0) ?? 0).toString(16).toUpperCase();
  return code.length > 4 ? `\\u{${code}}` : `\\u${code.padStart(4, "0")}`;
};

/**
 * The text with each hidden character written as its code (\u202E), so what shows is what runs. A text
 * of one line (`lines` false) has its line breaks and tabs written as codes too, so it cannot seem to end.
 */
export function escapeHidden(label: string, lines = true): string {
  return label
    .replace(HIDDEN, (c) => (c === " " || (lines && (c === "\n" || c === "\t")) ? c : codeOf(c)))
    .replace(MARK_STACK, (stack) => Array.from(stack, codeOf).join(""));
}

/**
 * The face's share of a technical label, hidden characters escaped: its first lines, each and all of
 * them cut, a "…" where a line was cut, and a last line that counts what the face left out.
 */
export function previewOf(label: string, lang: "en" | "es" = "en"): string {
  const lines = escapeHidden(label)
    .split("\n")
    .map((line) => Array.from(line));
  const face: string[] = [];
  let budget = PREVIEW_CHARS;
  let shownChars = 0;
  for (const line of lines.slice(0, PREVIEW_LINES)) {
    if (budget <= 0) break;
    const take = Math.min(line.length, PREVIEW_LINE_CHARS, budget);
    face.push(take < line.length ? `${line.slice(0, take).join("")}…` : line.join(""));
    shownChars += take;
    budget -= take + 1;
  }
  const moreLines = lines.length - face.length;
  const moreChars = lines.reduce((n, line) => n + line.length, 0) - shownChars;
  if (moreLines > 0 || moreChars > 0) face.push(PERMISSION_TEXTS[lang].faceCut(moreLines, moreChars));
  return face.join("\n");
}

// An MCP call shows what it sends: the code a Python tool runs, as lines, else the arguments.
function mcpLabel(called: string, action: Pick<ClientAction, "tool" | "args">): string {
  const target = serverAndTool(action);
  // A call_tool names what it runs: that name goes on the head.
  const head = target.listedName !== mcpToolOfAction(action) ? `${called} → ${target.listedName}` : called;
  const args = action.tool === "mcp_call" ? action.args?.arguments : action.args;
  const code = typeof target.args.code === "string" ? target.args.code : isPlainObject(args) ? args.code : undefined;
  if (target.toolName === "execute_python" && typeof code === "string") return `${head}\n${code}`;
  const sent = args !== null && typeof args === "object" && Object.keys(args).length > 0 ? JSON.stringify(args) : "";
  return sent ? `${head}\n${sent}` : head;
}

export function technicalLabel(action: Pick<ClientAction, "tool" | "args">): string {
  const a = action.args ?? {};
  switch (action.tool) {
    case "run_command":
    case "run_shell":
    case "shell_start":
      return text(a.cwd) ? `${text(a.command)}\ncwd: ${text(a.cwd)}` : text(a.command);
    case "open_url":
      return text(a.url);
    case "launch_app":
      return text(a.target) ? `${text(a.name)}\n${text(a.target)}` : text(a.name);
    case "open_path":
      return text(a.app) ? `${text(a.path)}\napp: ${text(a.app)}` : text(a.path);
    case "mcp_call":
      return mcpLabel(`${text(a.server_id)} → ${text(a.tool)}`, action);
  }
  if (action.tool.startsWith("mcp__")) return mcpLabel(action.tool.slice(5).split("__").join(" → "), action);
  return text(a.path);
}

export function describePermissionRequest(
  action: ClientAction,
  decision: PermissionDecision,
  serverDisplayName: string | null,
  t: LocaleStrings,
  lang: "en" | "es",
): PermissionDescription {
  const a = action.args ?? {};
  const riskLabels: Record<Risk, string> = { read: t.permissionRiskRead, write: t.permissionRiskWrite, system: t.permissionRiskSystem };
  // Every text from the call shows escaped: the summary names paths, programs and server names it gives.
  const done = (summary: string, risk: Risk, technical = technicalLabel(action)): PermissionDescription => ({
    summary: escapeHidden(summary, false),
    risk,
    riskLabel: riskLabels[risk],
    preview: previewOf(technical, lang),
    technicalLabel: escapeHidden(technical),
    toolName: escapeHidden(action.tool, false),
  });
  const risk = decision.actionClass.risk;
  if (isMcpAction(action)) {
    const serverId = mcpServerOfAction(action) ?? "";
    const app = /revit/i.test(serverId) ? "Revit" : text(serverDisplayName) || serverId || t.permissionConnectedApp;
    const steps = action.recipe?.steps ?? [];
    // The service's read_only flag names the recipe only when its steps do read.
    if (action.recipe?.read_only === true && steps.length > 0 && risk === "read") {
      return done(t.permissionMcpRecipeRead(app, steps.length), "read", steps.map((s) => technicalLabel({ tool: s.tool, args: s.args })).join("\n"));
    }
    const tool = mcpToolOfAction(action);
    if (!tool) return done(t.permissionMcpGeneric(app), risk);
    const known = REVIT_TARGETS[tool];
    const target = known ? known[lang === "es" ? 1 : 0] : humanizeToolName(tool);
    return done(risk === "read" ? t.permissionMcpRead(app, target) : t.permissionMcpWrite(app, target), risk);
  }
  switch (action.tool) {
    case "read_local_file":
      return done(t.permissionReadFile(text(a.path) ? shortPath(text(a.path)) : ""), risk);
    case "write_local_file":
    case "edit_local_file": {
      const asked = (action.tool === "write_local_file" ? t.permissionWriteFile : t.permissionEditFile)(text(a.path) ? shortPath(text(a.path)) : "");
      // A link on the way leads elsewhere: the file that would change is named in full.
      const resolved = decision.resolvedPath;
      if (!resolved) return done(asked, risk);
      return done(`${asked} ${PERMISSION_TEXTS[lang].leadsTo(resolved)}`, risk, `${technicalLabel(action)}\n→ ${resolved}`);
    }
    case "open_path":
      return done(t.permissionOpenPath(text(a.path) ? shortPath(text(a.path)) : "", text(a.app)), risk);
    case "list_directory":
      return done(t.permissionListDir(text(a.path) ? shortPath(text(a.path)) : ""), risk);
    case "find_files":
    case "search_text": {
      const p = text(a.root) || text(a.path);
      return done(t.permissionListDir(p ? shortPath(p) : ""), risk);
    }
    case "open_url":
      return done(t.permissionOpenUrl(text(a.url) ? hostOf(text(a.url)) : ""), risk);
    case "launch_app":
      return done(t.permissionLaunchApp(text(a.name)), risk);
    case "run_command":
    case "run_shell":
    case "shell_start":
      return done(t.permissionRunCommand, risk);
    default:
      return done(t.permissionGeneric, risk);
  }
}

/** The display name of the action's MCP server, when the server list has it. */
export function serverDisplayNameOf(action: ClientAction): string | null {
  const server = findMcpServer(mcpServerOfAction(action));
  return server ? text(server.display_name) || server.id : null;
}
