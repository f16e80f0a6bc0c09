// What the agent is doing, as short rows: one item per client action, agent step or rich panel,
// with the texts shown while it runs and once it ended. Consecutive reads fold into one row, and the
// status line and summaries are read from the same items. Items are replaced by id, so a late
// outcome of an action whose item a stop already settled still lands on its own row.

import type { AgentStep, ClientAction } from "../service/chatTypes";
import { LOCALES } from "../i18n/locale";
import type { ActivityEntry, ActivityStatus } from "../shell/activityEntry";
import { hostOf, REVIT_TARGETS, serverDisplayNameOf } from "./permissionPrompt";
import { humanizeToolName, parseMcpToolName, toArgsObject } from "./toolDispatch";
import { splitLines } from "./workspace";
import { ACTIVITY_VERBS, CHECKING_PREFIX, CHECKING_REVIT, REVIT_STATUS, type ActivityLocale } from "../i18n/areas/activity";

export type { ActivityLocale } from "../i18n/areas/activity";
export { ACTIVITY_VERBS, activityLocale } from "../i18n/areas/activity";

export type { ActivityEntry, ActivityStatus } from "../shell/activityEntry";
export type ActivityKind = "read" | "change" | "command" | "other";

export interface ActivityRow {
  id: string;
  status: ActivityStatus;
  kind: string;
  text: string;
  literal: boolean;
  note?: string;
  sub?: string;
  detail?: string;
  count: number;
  startedAt: number;
  endedAt?: number;
}

export interface TurnRecord {
  startedAt: number;
  endedAt: number;
  stopped: boolean;
  /** The turn ended on an error the service reported in its stream: its answer is that error. */
  failed?: boolean;
}

export type Outcome = Pick<ActivityEntry, "status" | "note" | "sub" | "detail" | "failed">;
export type PanelKind = "document" | "map" | "social" | "travel";
export type StatusPhase = "waiting" | "writing" | "thinking";

export const LABEL_CLIP = 110;
export const DETAIL_TAIL = 1_800;
export const GROUP_TARGETS = 3;
export const THINKING_AFTER_MS = 1_600;
export const STATUS_TICK_MS = 500;
export const WRITING_WINDOW_MS = 900;
export const ELAPSED_FROM_MS = 3_000;
export const LIVE_ROWS = 6;

type Args = Record<string, unknown>;

// ---- small texts -----------------------------------------------------------------------------

export function clip(text: string, n = LABEL_CLIP): string {
  const t = text.replace(/\s+/g, " ").trim();
  return t.length > n ? `${t.slice(0, n - 1)}…` : t;
}

function segments(path: string): string[] {
  return path.split(/[\\/]+/).filter(Boolean);
}

export function shortPath(path: string): string {
  const segs = segments(path);
  return segs.length <= 2 ? segs.join("/") : `…/${segs.slice(-2).join("/")}`;
}

function lastSegment(path: string): string {
  const segs = segments(path);
  return segs.length ? segs[segs.length - 1] : path;
}

function str(value: unknown): string {
  return typeof value === "string" ? value : value === undefined || value === null ? "" : String(value);
}

export function argumentHint(args: Args | undefined): string | undefined {
  const a = args ?? {};
  for (const key of ["query", "name", "title", "path", "url", "id"]) {
    const v = a[key];
    if (v === undefined || v === null) continue;
    const s = clip(str(v), 60);
    if (s) return s;
  }
  for (const v of Object.values(a)) {
    if (typeof v === "string" && v.trim() && v.length <= 80) return clip(v, 60);
  }
  return undefined;
}

function numberArg(value: unknown): number | undefined {
  if (typeof value === "number" && Number.isFinite(value)) return value;
  if (typeof value === "string" && /^\s*[+-]?\d+\s*$/.test(value)) return parseInt(value, 10);
  return undefined;
}

function lastLine(text: string): string | undefined {
  const lines = text.split(/\r?\n/).filter((l) => l.trim() !== "");
  return lines.length ? clip(lines[lines.length - 1], 120) : undefined;
}

function tail(text: string, n = DETAIL_TAIL): string {
  const t = text.replace(/\s+$/, "");
  return t.length > n ? `…${t.slice(-n)}` : t;
}

// ---- items -----------------------------------------------------------------------------------

interface Shape {
  label: string;
  progressLabel: string;
  literal?: boolean;
  kind: ActivityKind;
  targets: string[];
  count?: number;
}

function both(v: readonly [string, string], rest: string): [string, string] {
  return [`${v[0]} ${rest}`, `${v[1]} ${rest}`];
}

function localShape(tool: string, args: Args, locale: ActivityLocale): Shape | null {
  const v = ACTIVITY_VERBS[locale];
  const path = str(args.path);
  const P = shortPath(path);
  const file = lastSegment(path);
  const make = (pair: [string, string], kind: ActivityKind, target?: string): Shape => ({
    label: clip(pair[0]),
    progressLabel: clip(pair[1]),
    kind,
    targets: target ? [target] : [],
  });
  switch (tool) {
    case "read_local_file": {
      const offset = numberArg(args.offset);
      const limit = numberArg(args.limit);
      const range = offset !== undefined && limit !== undefined ? ` (${v.lines(offset, offset + limit - 1)})` : "";
      return make(both(v.read, `${P}${range}`), "read", file);
    }
    case "list_directory":
      return make(both(v.list, P), "read", file);
    case "find_files":
    case "search_text": {
      const root = str(args.root ?? args.path);
      const where = root ? ` ${v.in} ${shortPath(root)}` : "";
      if (tool === "find_files") {
        const pattern = str(args.pattern);
        return make(both(v.find, `${clip(pattern, 40)}${where}`), "read", clip(pattern, 24));
      }
      const query = str(args.query);
      return make(both(v.search, `"${clip(query, 40)}"${where}`), "read", `"${clip(query, 24)}"`);
    }
    case "write_local_file":
      return make(both(v.wrote, P), "change", file);
    case "edit_local_file":
      return make(both(v.edited, P), "change", file);
    case "run_shell":
    case "run_command":
    case "shell_start": {
      const command = clip(str(args.command));
      return { label: command, progressLabel: command, literal: true, kind: "command", targets: [] };
    }
    case "shell_output": {
      const handle = str(args.handle);
      return make(both(v.output, handle), "read", handle);
    }
    case "shell_stop":
      return make(both(v.stopped, str(args.handle)), "other");
    case "open_url":
      return make(both(v.opened, hostOf(str(args.url))), "other");
    case "open_path":
      return make(both(v.opened, P), "other");
    case "launch_app":
      return make(both(v.launched, str(args.name)), "other");
  }
  return null;
}

const READ_WORDS = ["list", "get", "read", "query", "describe", "find", "search", "fetch", "show", "inspect", "extract"];

function isReadToolName(tool: string): boolean {
  const words = tool.toLowerCase().split(/[_-]+/);
  return words.some((w) => READ_WORDS.includes(w)) || /info$/i.test(tool);
}

function withoutServerPrefix(tool: string, serverId: string): string {
  if (!serverId) return tool;
  const pattern = [...serverId].map((c) => (/[\p{L}\p{N}]/u.test(c) ? c.replace(/[.*+?^${}()|[\]\\]/g, "\\$&") : ".")).join("");
  return tool.replace(new RegExp(`^${pattern}[_-]+`, "iu"), "");
}

function mcpShape(serverId: string, tool: string, args: Args, locale: ActivityLocale): Shape {
  const short = withoutServerPrefix(tool, serverId);
  const revit = REVIT_TARGETS[tool] ?? REVIT_TARGETS[short];
  const toolPart = revit ? revit[locale === "es" ? 1 : 0] : humanizeToolName(short);
  const hint = argumentHint(args);
  const label = clip([serverId ? humanizeToolName(serverId) : "", toolPart, hint ?? ""].filter(Boolean).join(" · "));
  return { label, progressLabel: label, kind: isReadToolName(short) ? "read" : "other", targets: [hint ?? toolPart] };
}

function toolShape(tool: string, rawArgs: Args | undefined, locale: ActivityLocale): Shape {
  const args = rawArgs ?? {};
  const local = localShape(tool, args, locale);
  if (local) return local;
  if (tool === "mcp_call") return mcpShape(str(args.server_id), str(args.tool), toArgsObject(args.arguments), locale);
  const mcp = parseMcpToolName(tool);
  if (mcp) return mcpShape(mcp.serverId, mcp.tool, args, locale);
  const hint = argumentHint(args);
  const label = clip(hint ? `${humanizeToolName(tool)} · ${hint}` : humanizeToolName(tool));
  return { label, progressLabel: label, kind: "other", targets: [] };
}

function recipeSteps(action: Pick<ClientAction, "recipe">): { tool: string; args?: Args }[] {
  const steps = action.recipe?.steps;
  return Array.isArray(steps) ? steps : [];
}

function actionShape(action: Pick<ClientAction, "tool" | "args" | "recipe">, locale: ActivityLocale): Shape {
  const steps = recipeSteps(action);
  if (steps.length === 1) return toolShape(steps[0].tool, steps[0].args, locale);
  if (steps.length > 1) {
    const v = ACTIVITY_VERBS[locale];
    return {
      label: v.readMany(steps.length),
      progressLabel: v.readingMany(steps.length),
      kind: "read",
      targets: steps.flatMap((s) => toolShape(s.tool, s.args, locale).targets),
      count: steps.length,
    };
  }
  return toolShape(action.tool, action.args, locale);
}

function entryOf(id: string, shape: Shape, status: ActivityStatus, now: number): ActivityEntry {
  return {
    id,
    label: shape.label,
    progressLabel: shape.progressLabel,
    literal: shape.literal === true,
    kind: shape.kind,
    targets: shape.targets,
    count: shape.count ?? 1,
    status,
    startedAt: now,
    ...(status !== "running" ? { endedAt: now } : {}),
  };
}

/** The item of a client action before it runs. */
export function actionItem(action: ClientAction, locale: ActivityLocale, now = Date.now()): ActivityEntry {
  return entryOf(action.action_id, actionShape(action, locale), "running", now);
}

const STEP_PAIRS: Readonly<Record<string, "webSearch" | "youtube" | "toolSearch">> = {
  agent_tavily_search: "webSearch",
  tavily_search: "webSearch",
  web_search: "webSearch",
  search_youtube: "youtube",
  search_mcp_tools: "toolSearch",
  search_tools: "toolSearch",
};

/** The item of one of the service's own agent steps; `position` and `now` name a step without an id. */
export function agentStepItem(step: AgentStep, locale: ActivityLocale, position = 0, now = Date.now()): ActivityEntry {
  const v = ACTIVITY_VERBS[locale];
  const args = step.args ?? {};
  const key = STEP_PAIRS[step.tool];
  let shape: Shape;
  if (key) {
    const hint = argumentHint(args);
    const [done, running] = hint ? both(v[key], `· ${clip(hint, 60)}`) : [v[key][0], v[key][1]];
    shape = { label: done, progressLabel: running, kind: "read", targets: hint ? [clip(hint, 24)] : [] };
  } else {
    shape = mcpShape("", step.tool, args, locale);
  }
  const status: ActivityStatus = step.phase === "start" ? "running" : step.ok === false ? "failed" : "done";
  const id = step.id ? `backend-${step.id}` : `backend-${position}-${now}`;
  const item = entryOf(id, shape, status, now);
  if (status === "failed") {
    item.note = v.failed;
    if (step.note) item.sub = clip(step.note, 120);
    item.failed = 1;
  }
  return item;
}

/** The item of a rich-answer panel while it is being made; `key` tells apart several of one kind in a run. */
export function panelItem(kind: PanelKind, title: string, locale: ActivityLocale, now = Date.now(), key = ""): ActivityEntry {
  const pair = ACTIVITY_VERBS[locale][kind];
  const t = clip(title, 60);
  const [done, running] = t ? both(pair, `· ${t}`) : [pair[0], pair[1]];
  return entryOf(
    key ? `panel-${kind}-${key}` : `panel-${kind}`,
    { label: done, progressLabel: running, kind: kind === "travel" ? "read" : "other", targets: [] },
    "running",
    now,
  );
}

// ---- outcomes --------------------------------------------------------------------------------

function record(value: unknown): Args {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Args) : {};
}

function shellOutput(r: Args): string {
  return [r.stdout, r.stderr].filter((s): s is string => typeof s === "string" && s !== "").join("\n");
}

function knownExit(r: Args): number | undefined {
  return typeof r.exit_code === "number" ? r.exit_code : undefined;
}

/** What a finished action's result adds to its item. */
export function resultOutcome(action: ClientAction, result: unknown, locale: ActivityLocale): Outcome {
  const v = ACTIVITY_VERBS[locale];
  const r = record(result);
  const steps = recipeSteps(action);
  if (steps.length > 0 && Array.isArray(r.steps)) {
    const entries = r.steps.map(record);
    const failed = entries.filter((e) => e.error !== undefined).length;
    const detail = entries
      .map((e) => {
        const label = toolShape(str(e.tool), record(e.args), locale).label;
        return e.error !== undefined ? `✗ ${label} — ${clip(str(e.error), 120)}` : `✓ ${label}`;
      })
      .join("\n");
    return {
      status: failed > 0 && failed === entries.length ? "failed" : "done",
      failed,
      ...(failed > 0 ? { note: v.failedCount(failed) } : {}),
      ...(detail ? { detail } : {}),
    };
  }
  const out = (o: Outcome): Outcome => Object.fromEntries(Object.entries(o).filter(([, x]) => x !== undefined && x !== "")) as Outcome;
  switch (action.tool) {
    case "run_shell":
    case "run_command": {
      const exit = knownExit(r) ?? 0;
      const output = shellOutput(r);
      const failed = exit !== 0 || r.timed_out === true;
      const stdout = str(r.stdout);
      const stderr = str(r.stderr);
      const sub = failed ? lastLine(stderr) : (lastLine(stdout) ?? lastLine(stderr));
      const note = r.timed_out === true ? v.timedOut : exit !== 0 ? v.exit(exit) : undefined;
      return out({ status: failed ? "failed" : "done", failed: failed ? 1 : 0, note, sub, detail: tail(output) });
    }
    case "shell_start":
    case "shell_output":
    case "shell_stop": {
      const exit = knownExit(r);
      const running = r.running === true;
      const failed = !running && exit !== undefined && exit !== 0;
      const note = running ? v.running : exit !== undefined ? v.exit(exit) : undefined;
      return out({ status: failed ? "failed" : "done", failed: failed ? 1 : 0, note, detail: tail(shellOutput(r)) });
    }
    case "search_text": {
      const matches = Array.isArray(r.matches) ? r.matches.map(record) : [];
      const detail = matches
        .slice(0, 12)
        .map((m) => `${shortPath(str(m.path))}:${str(m.line)}  ${clip(str(m.text), 100)}`)
        .join("\n");
      return out({ status: "done", note: v.matches(matches.length), detail });
    }
    case "find_files": {
      const files = Array.isArray(r.files) ? r.files : [];
      const detail = files
        .slice(0, 15)
        .map((f) => shortPath(typeof f === "string" ? f : str(record(f).path)))
        .join("\n");
      return out({ status: "done", note: v.files(files.length), detail });
    }
    case "list_directory": {
      if (!Array.isArray(result)) return { status: "done" };
      const entries = result.map(record).map((e) => ({ name: str(e.name), dir: e.is_dir === true }));
      entries.sort((a, b) => (a.dir !== b.dir ? (a.dir ? -1 : 1) : a.name.localeCompare(b.name)));
      const lines = entries.slice(0, 30).map((e) => (e.dir ? `${e.name}/` : e.name));
      if (entries.length > 30) lines.push(`… (${v.andMore(entries.length - 30)})`);
      return out({ status: "done", note: v.entries(entries.length), detail: lines.join("\n") });
    }
    case "read_local_file": {
      const a = numberArg(r.start_line);
      const b = numberArg(r.end_line);
      return out({ status: "done", note: a !== undefined && b !== undefined ? v.lines(a, b) : undefined });
    }
    case "edit_local_file": {
      const oldText = str(action.args?.old_text);
      const newText = str(action.args?.new_text);
      const oldLines = splitLines(oldText);
      const newLines = splitLines(newText);
      const lines = [...oldLines.map((l) => `- ${l}`), ...newLines.map((l) => `+ ${l}`)];
      return out({ status: "done", note: `+${newLines.length} −${oldLines.length}`, detail: tail(lines.join("\n")) });
    }
  }
  return { status: "done" };
}

/** What a failed action adds to its item; a refusal by the user reads as not allowed. */
export function errorOutcome(error: unknown, locale: ActivityLocale): Outcome {
  const v = ACTIVITY_VERBS[locale];
  const message = error instanceof Error ? error.message : str(error);
  if (/user denied/i.test(message)) return { status: "failed", failed: 1, note: v.denied };
  const sub = lastLine(message);
  return {
    status: "failed",
    failed: 1,
    note: v.failed,
    ...(sub ? { sub } : {}),
    ...(message.length > 120 ? { detail: tail(message, 600) } : {}),
  };
}

/** At the end of a turn nothing stays running: done, or failed as stopped when the user stopped it. */
export function settleRunning(items: ActivityEntry[], stopped: boolean, time: number, locale: ActivityLocale): ActivityEntry[] {
  return items.map((item) => {
    if (item.status !== "running") return item;
    if (!stopped) return { ...item, status: "done", endedAt: time };
    return { ...item, status: "failed", note: ACTIVITY_VERBS[locale].stoppedNote, failed: item.count, endedAt: time };
  });
}

// ---- rows ------------------------------------------------------------------------------------

function failedOf(item: Pick<ActivityEntry, "failed" | "status">): number {
  return item.failed ?? (item.status === "failed" ? 1 : 0);
}

function rowOf(item: ActivityEntry): ActivityRow {
  const running = item.status === "running";
  const text = running ? (item.literal ? item.progressLabel : `${item.progressLabel}…`) : item.label;
  return {
    id: item.id,
    status: item.status,
    kind: item.kind,
    text,
    literal: item.literal,
    count: item.count,
    startedAt: item.startedAt,
    ...(item.note ? { note: item.note } : {}),
    ...(item.sub ? { sub: item.sub } : {}),
    ...(item.detail ? { detail: item.detail } : {}),
    ...(item.endedAt !== undefined ? { endedAt: item.endedAt } : {}),
  };
}

function groupRow(items: ActivityEntry[], locale: ActivityLocale, withDetail: boolean): ActivityRow {
  const v = ACTIVITY_VERBS[locale];
  const count = items.reduce((n, i) => n + i.count, 0);
  const failed = items.reduce((n, i) => n + failedOf(i), 0);
  const running = items.some((i) => i.status === "running");
  const status: ActivityStatus = running ? "running" : failed >= count ? "failed" : "done";
  let text = v.readMany(count);
  if (running) {
    const targets = items.flatMap((i) => i.targets);
    const shown = targets.slice(-GROUP_TARGETS);
    const rest = targets.length - shown.length;
    const list = shown.length ? ` (${shown.join(", ")}${rest > 0 ? ` ${v.andMore(rest)}` : ""})` : "";
    text = `${v.readingMany(count)}…${list}`;
  }
  const detail = withDetail
    ? items
        .map((i) => {
          const mark = i.status === "done" ? "✓" : i.status === "failed" ? "✗" : "●";
          const head = `${mark} ${i.label}${i.note ? ` — ${i.note}` : ""}`;
          return i.detail ? `${head}\n${i.detail.replace(/^/gm, "  ")}` : head;
        })
        .join("\n")
    : undefined;
  const ends = items.map((i) => i.endedAt).filter((e): e is number => e !== undefined);
  return {
    id: `group-${items[0].id}`,
    status,
    kind: "read",
    text,
    literal: false,
    count,
    startedAt: Math.min(...items.map((i) => i.startedAt)),
    ...(detail !== undefined ? { detail } : {}),
    ...(status === "done" && failed > 0 ? { note: v.failedCount(failed) } : {}),
    ...(!running && ends.length ? { endedAt: Math.max(...ends) } : {}),
  };
}

/**
 * The rows shown: consecutive reads gathered into one row, everything else a row of its own. A gathered
 * row's detail (a line for each read) is made only where it can be opened: the views that follow a
 * running turn are drawn again at each of its steps, and would otherwise build it over all the turn's
 * reads each time.
 */
export function groupActivityRows(items: ActivityEntry[], locale: ActivityLocale, { detail = true }: { detail?: boolean } = {}): ActivityRow[] {
  const rows: ActivityRow[] = [];
  let gathering: ActivityEntry[] = [];
  const flush = () => {
    if (gathering.length === 1 && gathering[0].count === 1) rows.push(rowOf(gathering[0]));
    else if (gathering.length > 0) rows.push(groupRow(gathering, locale, detail));
    gathering = [];
  };
  for (const item of items) {
    if (item.kind === "read") {
      gathering.push(item);
      continue;
    }
    flush();
    rows.push(rowOf(item));
  }
  flush();
  return rows;
}

/** The one line under a running answer; null when there is nothing to say. */
export function statusLineFor(items: ActivityEntry[], locale: ActivityLocale, at: { phase: StatusPhase; now: number }): string | null {
  return statusLineOfRows(groupActivityRows(items, locale, { detail: false }), locale, at);
}

/** The same line from the rows already made of the items (they change less often than the clock). */
export function statusLineOfRows(rows: ActivityRow[], locale: ActivityLocale, at: { phase: StatusPhase; now: number }): string | null {
  const v = ACTIVITY_VERBS[locale];
  const runningRows = rows.filter((r) => r.status === "running");
  if (runningRows.length) {
    const r = runningRows[runningRows.length - 1];
    return r.literal ? `$ ${r.text}` : r.text;
  }
  if (at.phase === "writing") return `${v.writingAnswer}…`;
  if (at.phase === "waiting") return `${v.waiting}…`;
  if (rows.length === 0) return null;
  const last = rows[rows.length - 1];
  if (at.now - (last.endedAt ?? last.startedAt) >= THINKING_AFTER_MS) return `${v.thinking}…`;
  const extra = last.status === "failed" ? last.sub || last.note : last.note || last.sub;
  return `${last.status === "failed" ? "✗ " : ""}${last.text}${extra ? ` · ${extra}` : ""}`;
}

export function formatElapsed(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  if (total < 60) return `${total} s`;
  return `${Math.floor(total / 60)} min ${String(total % 60).padStart(2, "0")} s`;
}

function actionCount(items: ActivityEntry[]): number {
  return items.reduce((n, i) => n + i.count, 0);
}

export function activitySummary(items: ActivityEntry[], locale: ActivityLocale): string {
  const v = ACTIVITY_VERBS[locale];
  const starts = items.map((i) => i.startedAt);
  const ends = items.map((i) => i.endedAt).filter((e): e is number => e !== undefined);
  const seconds = starts.length && ends.length ? Math.round((Math.max(...ends) - Math.min(...starts)) / 1000) : 0;
  const failed = items.reduce((n, i) => n + failedOf(i), 0);
  return v.summary(actionCount(items), seconds) + (failed > 0 ? ` · ${v.failedCount(failed)}` : "");
}

export function turnSummary(items: ActivityEntry[], locale: ActivityLocale, turn: TurnRecord): string {
  const v = ACTIVITY_VERBS[locale];
  const elapsed = formatElapsed(turn.endedAt - turn.startedAt);
  const parts = [turn.stopped ? v.stoppedAfter(elapsed) : turn.failed ? v.failedAfter(elapsed) : v.doneIn(elapsed)];
  const n = actionCount(items);
  if (n > 0) parts.push(v.actions(n));
  const failed = items.reduce((k, i) => k + failedOf(i), 0);
  if (failed > 0 && !turn.stopped) parts.push(v.failedCount(failed));
  return parts.join(" · ");
}

export function stopLabels(locale: ActivityLocale): { stop: string; stopped: string; stoppedReply: string } {
  const v = ACTIVITY_VERBS[locale];
  return { stop: v.stop, stopped: v.stoppedNote, stoppedReply: v.stoppedReply };
}

/** The status text while an action runs (shown when no item is running). */
export function actionStatusText(action: ClientAction, locale: ActivityLocale): string {
  // The shared table, not a copy: this runs on every action.
  const t = LOCALES[locale];
  const es = locale === "es" ? 1 : 0;
  const steps = recipeSteps(action);
  if (action.recipe?.id === "revit_doc_and_levels") return t.statusRecipeRevitDocLevels;
  const serverId = action.tool === "mcp_call" ? str(action.args?.server_id) : (parseMcpToolName(action.tool)?.serverId ?? "");
  const appLabel = () => (/revit/i.test(serverId) ? "Revit" : serverDisplayNameOf(action) || serverId || t.permissionConnectedApp);
  if (action.recipe?.read_only === true && steps.length > 1) return `${t.permissionMcpRecipeRead(appLabel(), steps.length).replace(/\.$/, "")}…`;
  if (action.tool === "mcp_call") {
    const tool = str(action.args?.tool);
    if (/revit/i.test(serverId) && tool) return REVIT_STATUS[tool]?.[es] ?? CHECKING_REVIT[es];
    if (tool) return `${CHECKING_PREFIX[es]}${appLabel()}…`;
    return t.statusReadingConnectedApp;
  }
  if (action.tool.startsWith("mcp__")) return t.statusReadingConnectedApp;
  switch (action.tool) {
    case "read_local_file":
      return t.statusReadingFile;
    case "list_directory":
    case "find_files":
    case "search_text":
      return t.statusListingFolder;
    case "open_url":
      return t.statusOpeningLink;
  }
  return t.statusRunningAction;
}
