// The agent settings' vocabulary (model tiers, context spans, effort levels), the slash command
// grammar with its suggestions, and the settings as they are kept in local storage. Every turn sends
// the tier, span and effort chosen here; the composer's commands, keys and popover change them.

import type { LocaleStrings } from "../../i18n/types";
import type { UsageRecord } from "../../account/usageRecord";
import { Store } from "../../service/store";

export const TIER_IDS = ["dorla", "frinto", "lurv", "gemmox", "trelvanoq"] as const;
export type TierId = (typeof TIER_IDS)[number];
export const DEFAULT_TIER: TierId = "dorla";

export const CONTEXT_SPANS = ["64k", "200k", "500k"] as const;
export type ContextSpan = (typeof CONTEXT_SPANS)[number];

export const EFFORT_IDS = ["low", "medium", "high", "xhigh", "max"] as const;
export type EffortId = (typeof EFFORT_IDS)[number];
const EFFORT_LEVELS: Readonly<Record<EffortId, number>> = { low: 10, medium: 35, high: 60, xhigh: 85, max: 100 };

const TIER_TEXTS: Readonly<Record<TierId, { name: keyof LocaleStrings; short: keyof LocaleStrings; purpose: keyof LocaleStrings }>> = {
  dorla: { name: "agentModelDorla", short: "agentModelDorlaShort", purpose: "agentModelInfoDorla" },
  frinto: { name: "agentModelFrinto", short: "agentModelFrintoShort", purpose: "agentModelInfoFrinto" },
  lurv: { name: "agentModelLurv", short: "agentModelLurvShort", purpose: "agentModelInfoLurv" },
  gemmox: { name: "agentModelGemmox", short: "agentModelGemmoxShort", purpose: "agentModelInfoGemmox" },
  trelvanoq: { name: "agentModelTrelvanoq", short: "agentModelTrelvanoqShort", purpose: "agentModelInfoTrelvanoq" },
};

const EFFORT_TEXTS: Readonly<Record<EffortId, keyof LocaleStrings>> = {
  low: "agentEffortLow",
  medium: "agentEffortMedium",
  high: "agentEffortHigh",
  xhigh: "agentEffortExtraHigh",
  max: "agentEffortMax",
};

function isOneOf<T extends string>(list: readonly T[], value: unknown): value is T {
  return typeof value === "string" && (list as readonly string[]).includes(value);
}

/** A known tier id, else the default tier. */
export function normalizeTier(id: unknown): TierId {
  return isOneOf(TIER_IDS, id) ? id : DEFAULT_TIER;
}

export function tierMaxSpan(tier: string): ContextSpan {
  return normalizeTier(tier) === "lurv" ? "500k" : "200k";
}

/** The span a tier can have: 500k only where the tier reaches it. */
export function clampContextSpan(span: ContextSpan, tier: string): ContextSpan {
  return span === "500k" && tierMaxSpan(tier) !== "500k" ? "200k" : span;
}

export function contextLabel(span: string): string {
  return span === "64k" ? "64K" : span === "500k" ? "500K" : "200K";
}

/** A stored span: "64k" (or the older "short") stays short; anything else, 500k included, is 200k. */
export function readContextSpan(raw: string | null): ContextSpan {
  return raw === "64k" || raw === "short" ? "64k" : "200k";
}

function bucketEffort(n: number): EffortId {
  if (n <= 20) return "low";
  if (n <= 45) return "medium";
  if (n <= 70) return "high";
  if (n <= 90) return "xhigh";
  return "max";
}

/** An effort given as an id or a number; anything else is medium. */
export function effortFromValue(value: unknown): EffortId {
  if (isOneOf(EFFORT_IDS, value)) return value;
  if (typeof value === "number" && Number.isFinite(value)) return bucketEffort(value);
  return "medium";
}

/**
 * An effort as storage holds it: an id, else a number bucketed; nothing or an empty text counts as 0
 * (low), a text that is no number as medium. A storage failure is the caller's: medium as well.
 */
export function readStoredEffort(raw: string | null): EffortId {
  if (isOneOf(EFFORT_IDS, raw)) return raw;
  const n = raw === null || raw.trim() === "" ? 0 : Number(raw);
  return Number.isFinite(n) ? bucketEffort(n) : "medium";
}

export function effortLevel(id: string): number {
  return isOneOf(EFFORT_IDS, id) ? EFFORT_LEVELS[id] : 35;
}

export function effortLabel(t: LocaleStrings, id: string): string {
  return t[EFFORT_TEXTS[effortFromValue(id)]] as string;
}

export function tierNames(t: LocaleStrings, id: string): { name: string; short: string } {
  const texts = TIER_TEXTS[normalizeTier(id)];
  return { name: t[texts.name] as string, short: t[texts.short] as string };
}

export function tierPurpose(t: LocaleStrings, id: string): string {
  return t[TIER_TEXTS[normalizeTier(id)].purpose] as string;
}

/** What is said when a tier the service does not offer is chosen. */
export function tierUnavailableText(t: LocaleStrings, tier: TierId): string {
  return tier === "frinto" ? t.agentModelFrintoUnavailable : t.agentModelLurvUnavailable;
}

/** The default tier always; another when the record lists no tiers, or lists it as available. */
export function tierUsable(tier: string, record: UsageRecord | null): boolean {
  const id = normalizeTier(tier);
  if (id === DEFAULT_TIER) return true;
  const profiles = record?.agent_profiles;
  if (!Array.isArray(profiles)) return true;
  return profiles.some((p) => p && p.id === id && p.available === true);
}

// ---- Slash commands ----

export type SlashName = "clear" | "new" | "model" | "effort" | "context" | "agent" | "help";

export interface SlashCommand {
  name: SlashName;
  /** The argument words; empty for a command without argument. */
  args: readonly string[];
  optional: boolean;
  description: keyof LocaleStrings;
}

export const SLASH_COMMANDS: readonly SlashCommand[] = [
  { name: "clear", args: [], optional: false, description: "slashDescClear" },
  { name: "new", args: [], optional: false, description: "slashDescClear" },
  { name: "model", args: TIER_IDS, optional: false, description: "slashDescModel" },
  { name: "effort", args: EFFORT_IDS, optional: false, description: "slashDescEffort" },
  { name: "context", args: CONTEXT_SPANS, optional: false, description: "slashDescContext" },
  { name: "agent", args: ["on", "off"], optional: true, description: "slashDescAgent" },
  { name: "help", args: [], optional: false, description: "slashDescHelp" },
];

export type SlashAction =
  | { type: "clear" }
  | { type: "help" }
  | { type: "model"; profile: TierId }
  | { type: "effort"; effort: EffortId }
  | { type: "context"; span: ContextSpan }
  | { type: "agent"; on: boolean | "toggle" };

export type SlashParse = { kind: "none" } | { kind: "unknown"; name: string } | { kind: "usage"; command: SlashCommand } | { kind: "run"; action: SlashAction };

// "/", a name (a letter, then letters and hyphens), at most one argument without white space.
const SLASH_FORM = /^\/(\p{L}[\p{L}-]*)(?:\s+(\S+))?\s*$/u;
const NAME_PREFIX = /^[\p{L}-]*$/u;

function findCommand(name: string): SlashCommand | undefined {
  return SLASH_COMMANDS.find((c) => c.name === name);
}

export function parseSlashCommand(text: string): SlashParse {
  const m = SLASH_FORM.exec(text.trim());
  if (!m) return { kind: "none" };
  const name = m[1].toLowerCase();
  const arg = m[2]?.toLowerCase();
  const command = findCommand(name);
  if (!command) return { kind: "unknown", name };
  const usage: SlashParse = { kind: "usage", command };
  if (command.args.length === 0) {
    if (arg !== undefined) return usage;
    return { kind: "run", action: name === "help" ? { type: "help" } : { type: "clear" } };
  }
  if (arg === undefined) return command.optional ? { kind: "run", action: { type: "agent", on: "toggle" } } : usage;
  if (!command.args.includes(arg)) return usage;
  switch (command.name) {
    case "model":
      return { kind: "run", action: { type: "model", profile: arg as TierId } };
    case "effort":
      return { kind: "run", action: { type: "effort", effort: arg as EffortId } };
    case "context":
      return { kind: "run", action: { type: "context", span: arg as ContextSpan } };
    default:
      return { kind: "run", action: { type: "agent", on: arg === "on" } };
  }
}

export function slashUsage(command: SlashCommand): string {
  if (command.args.length === 0) return `/${command.name}`;
  const words = command.args.join("|");
  return `/${command.name} ${command.optional ? `[${words}]` : words}`;
}

export interface SlashSuggestion {
  label: string;
  completion: string;
  command: SlashCommand;
}

export function slashSuggestions(text: string): SlashSuggestion[] {
  if (!text.startsWith("/") || text.includes("\n") || text.includes("\r")) return [];
  const rest = text.slice(1);
  const blank = /\s/.exec(rest);
  if (!blank) {
    if (!NAME_PREFIX.test(rest)) return [];
    const typed = rest.toLowerCase();
    return SLASH_COMMANDS.filter((c) => c.name.startsWith(typed)).map((command) => ({
      label: `/${command.name}`,
      completion: command.args.length > 0 && !command.optional ? `/${command.name} ` : `/${command.name}`,
      command,
    }));
  }
  const command = findCommand(rest.slice(0, blank.index).toLowerCase());
  if (!command || command.args.length === 0) return [];
  const arg = rest.slice(blank.index).trim();
  if (/\s/.test(arg)) return [];
  const typed = arg.toLowerCase();
  return command.args
    .filter((a) => a.startsWith(typed) && a !== typed)
    .map((a) => ({ label: `/${command.name} ${a}`, completion: `/${command.name} ${a}`, command }));
}

// ---- The stored settings ----

export const AGENT_ON_KEY = "corvantis.agent.on";
export const AGENT_PROFILE_KEY = "corvantis.agent.profile";
export const AGENT_EFFORT_KEY = "corvantis.agent.effort";
export const AGENT_CONTEXT_KEY = "corvantis.agent.context";

export interface AgentSettingsState {
  agentOn: boolean;
  profile: TierId;
  effort: EffortId;
  contextSpan: ContextSpan;
}

/** What a turn sends of the settings. */
export interface TurnSettings {
  agentProfile: TierId;
  contextSpan: ContextSpan;
  effortLevel: number;
}

/** A page without storage (`storage` gives none) reads as a failing one, not as an empty one. */
function readKey(storage: () => Storage | null, key: string): { value: string | null; failed: boolean } {
  try {
    const store = storage();
    if (!store) return { value: null, failed: true };
    return { value: store.getItem(key), failed: false };
  } catch {
    return { value: null, failed: true };
  }
}

export function readAgentSettings(storage: () => Storage | null): AgentSettingsState {
  const on = readKey(storage, AGENT_ON_KEY);
  const effort = readKey(storage, AGENT_EFFORT_KEY);
  return {
    agentOn: on.value === "1",
    profile: normalizeTier(readKey(storage, AGENT_PROFILE_KEY).value),
    effort: effort.failed ? "medium" : readStoredEffort(effort.value),
    contextSpan: readContextSpan(readKey(storage, AGENT_CONTEXT_KEY).value),
  };
}

/** The settings of the page, read once and written back on every change. */
export class AgentSettingsStore extends Store<AgentSettingsState> {
  constructor(private readonly storage: () => Storage | null) {
    super(readAgentSettings(storage));
  }

  private write(key: string, value: string): void {
    try {
      this.storage()?.setItem(key, value);
    } catch {
      // A setting that cannot be stored lasts until the page goes.
    }
  }

  setAgentOn(on: boolean): void {
    this.set({ agentOn: on });
    this.write(AGENT_ON_KEY, on ? "1" : "0");
  }

  /** A tier chosen: the span follows what the tier reaches. */
  setProfile(profile: TierId): void {
    const contextSpan = clampContextSpan(this.state.contextSpan, profile);
    this.set({ profile, contextSpan });
    this.write(AGENT_PROFILE_KEY, profile);
    this.write(AGENT_CONTEXT_KEY, contextSpan);
  }

  setEffort(effort: EffortId): void {
    this.set({ effort });
    this.write(AGENT_EFFORT_KEY, effort);
  }

  setContextSpan(span: ContextSpan): void {
    const contextSpan = clampContextSpan(span, this.state.profile);
    this.set({ contextSpan });
    this.write(AGENT_CONTEXT_KEY, contextSpan);
  }

  /** The tier when the account may use it, else the default; the span clamped to the tier sent. */
  forTurn(record: UsageRecord | null): TurnSettings {
    const s = this.state;
    const agentProfile = tierUsable(s.profile, record) ? s.profile : DEFAULT_TIER;
    return { agentProfile, contextSpan: clampContextSpan(s.contextSpan, agentProfile), effortLevel: effortLevel(s.effort) };
  }
}

export function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** A storage that holds nothing and keeps nothing: settings that read as nothing stored and live in memory. */
const NOTHING_STORED: Storage = { length: 0, clear() {}, getItem: () => null, key: () => null, removeItem() {}, setItem() {} };

/** Settings of a driver that keeps none in the page: they start as nothing stored reads. */
export function unstoredAgentSettings(): AgentSettingsStore {
  return new AgentSettingsStore(() => NOTHING_STORED);
}

/** The page's one settings store. */
export const agentSettings = new AgentSettingsStore(pageStorage);
