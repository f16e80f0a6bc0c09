// The side panels a composer switch stands for, each declared once: its switch and the switches it
// turns off, its row in the tools menu and its chip, whether the build offers it, the chat request's
// flag while it is on, its core and what the screen's flows do to it, the stream events the core
// answers and its slot on the side stage. The composer's modes, the tools menu, the chips, the orb,
// the turn's request and stream, the conversation's resets and the side stage read this list; a
// panel's own code stays in its folder.
import { Map as MapIcon, Plane, Share2, type LucideIcon } from "lucide-react";
import type { ComponentType } from "react";
import { mapsSocialTexts } from "../i18n/areas/mapsAndSocial";
import type { LocaleStrings } from "../i18n/types";
import type { ChatRequest, ChatStreamHandlers } from "../service/chatTypes";
import type { PanelTurn } from "./panelTurn";
import type { StageSlotProps } from "./stageSlot";
import { mapHandlers } from "./maps/mapTurn";
import { mapPanelStore } from "./maps/mapPanelStore";
import { MAP_MODE_OFFERED } from "./maps/mapSettings";
import { socialHandlers } from "./social/socialTurn";
import { socialDraftStore } from "./social/socialDrafts";
import { travelHandlers } from "./travel/travelTurn";
import { TRIP_TITLE, TripPanelCore } from "./travel/tripPanel";

export type { StageSlotProps } from "./stageSlot";

/** The composer's switches that are not a panel's. */
export type PlainSwitch = "web" | "reasoning" | "image" | "task";

/** What every panel's core is: a store the stage can follow. */
export interface PanelCore {
  subscribe(listener: () => void): () => void;
}

export interface SidePanel<Core extends PanelCore, Tool extends string = string, Panel extends string = string, Param extends string = string> {
  /** The composer's switch. */
  readonly tool: Tool;
  /** The panel's name among the modes' open panels, its cores and the tools menu's rows. */
  readonly panel: Panel;
  /** The switches that go off when this one goes on. */
  readonly excludes: readonly string[];
  /**
   * The switch opens the panel, taking the side stage from the other panels, and attached files turn
   * it off again; otherwise the panel opens with its first answer and the switch only asks for one.
   */
  readonly switchOpensPanel: boolean;
  /** The switch going off closes the panel (a panel its switch does not open). */
  readonly closesWithSwitch?: boolean;
  /** The switch follows the panel's own state: an answer that opens the panel turns it on, the panel's close button off. */
  readonly switchFollowsPanel?: boolean;
  /**
   * Whether the build offers the switch, for a panel a build may leave out; the orb window is told
   * as `<tool>Enabled`. A panel without it is always offered.
   */
  readonly offered?: boolean;
  /** Its row in the tools menu; rows before the task row's come above it, the others below. */
  readonly menu: { icon: LucideIcon; label(t: LocaleStrings): string; tip(t: LocaleStrings): string; beforeTask: boolean };
  /** The chip under the composer while the switch is on. */
  chip(t: LocaleStrings): string;
  /** The turn's parameter while the switch is on, and the request's flag it becomes. */
  readonly param: Param;
  readonly requestFlag: `use_${string}` & keyof ChatRequest;
  /** The panel's core: the page's own, or one for each screen. */
  core(): Core;
  /**
   * Whose the panel's content is: a new conversation starts without a conversation's, signing out
   * drops a conversation's and an account's, the page's stays.
   */
  readonly heldBy: "conversation" | "account" | "page";
  /** Drops the content, for the resets `heldBy` names. */
  reset?(core: Core): void;
  /** What the panel shows once its switch opened it. */
  opened?(core: Core, t: LocaleStrings): void;
  /** The panel leaves the side stage. */
  close(core: Core): void;
  /** Whether the panel takes the side stage. */
  isOpen(core: Core): boolean;
  /** The events of an answer's first stream that the panel's core answers. */
  handlers(core: Core, turn: PanelTurn): ChatStreamHandlers;
  /** The panel on the side stage, loaded the first time it shows (it brings its own libraries). */
  stage(): Promise<{ default: ComponentType<StageSlotProps<Core>> }>;
}

/** A row as declared: its core's type read from `core`, its names kept as they are written. */
function sidePanel<Core extends PanelCore, const Tool extends string, const Panel extends string, const Param extends string>(
  row: SidePanel<Core, Tool, Panel, Param>,
): SidePanel<Core, Tool, Panel, Param> {
  return row;
}

export const SIDE_PANELS = [
  sidePanel({
    tool: "social",
    panel: "social",
    excludes: ["task", "travel"],
    switchOpensPanel: true,
    menu: { icon: Share2, label: (t) => t.toolSocial, tip: (t) => t.toolSocialTitle, beforeTask: true },
    chip: (t) => t.toolSocial,
    param: "useSocial",
    requestFlag: "use_social",
    core: () => socialDraftStore,
    heldBy: "account",
    reset: (core) => core.reset(),
    opened: (core, t) => core.openComposerDraft(mapsSocialTexts(t.code).socialDraft),
    close: (core) => core.closePanel(),
    isOpen: (core) => core.getState().panelOpen,
    handlers: (core, turn) => socialHandlers(core, turn),
    stage: async () => ({ default: (await import("./social/SocialStageSlot")).SocialStageSlot }),
  }),
  sidePanel({
    tool: "travel",
    panel: "trip",
    excludes: ["task", "social"],
    switchOpensPanel: true,
    switchFollowsPanel: true,
    offered: true,
    menu: { icon: Plane, label: (t) => t.toolTravel, tip: (t) => t.toolTravelTitle, beforeTask: true },
    chip: (t) => t.modeChipTrip,
    param: "useTravel",
    requestFlag: "use_travel",
    core: () => new TripPanelCore(),
    heldBy: "page",
    opened: (core) => core.openPlaceholder(TRIP_TITLE),
    close: (core) => {
      if (core.getState().panelOpen) core.closePanel();
    },
    isOpen: (core) => core.getState().panelOpen,
    handlers: (core, turn) => travelHandlers(core, turn),
    stage: async () => ({ default: (await import("./travel/TripStageSlot")).TripStageSlot }),
  }),
  sidePanel({
    tool: "map",
    panel: "map",
    excludes: ["task"],
    switchOpensPanel: false,
    closesWithSwitch: true,
    offered: MAP_MODE_OFFERED,
    menu: { icon: MapIcon, label: (t) => t.toolMap, tip: (t) => t.toolMapTitle, beforeTask: false },
    chip: (t) => t.toolMap,
    param: "useMap",
    requestFlag: "use_map",
    core: () => mapPanelStore,
    heldBy: "conversation",
    reset: (core) => core.reset(),
    close: (core) => core.closePanel(),
    isOpen: (core) => core.getState().panelOpen && core.getState().artifact !== null,
    handlers: (core, turn) => mapHandlers(core, turn),
    stage: async () => ({ default: (await import("./maps/MapStageSlot")).MapStageSlot }),
  }),
] as const;

type PanelRow = (typeof SIDE_PANELS)[number];
export type PanelTool = PanelRow["tool"];
export type PanelName = PanelRow["panel"];
export type PanelParam = PanelRow["param"];

/** Each panel's core, by the panel's name. */
export type PanelCores = { [Row in PanelRow as Row["panel"]]: ReturnType<Row["core"]> };

/**
 * A row as the code that treats every panel alike sees it. The rows' cores differ in type; a row is
 * only ever handed its own core (`panelsWith`), which is what keeps the calls typed as the row's own.
 */
export type AnyPanel = SidePanel<any>;

/** The cores of one screen, each made by its row unless given. */
export function makePanelCores(given: Partial<PanelCores> = {}): PanelCores {
  return Object.fromEntries(SIDE_PANELS.map((row) => [row.panel, given[row.panel] ?? row.core()])) as PanelCores;
}

/** Each row with its core, in the rows' order (the stage's order of precedence). */
export function panelsWith(cores: PanelCores): { row: AnyPanel; core: PanelCore }[] {
  return SIDE_PANELS.map((row: AnyPanel) => ({ row, core: cores[row.panel as PanelName] }));
}

/** The row of a panel's switch. */
export function sidePanelOf(tool: PanelTool): PanelRow {
  return SIDE_PANELS.find((row) => row.tool === tool)!;
}

export function isPanelTool(tool: string): tool is PanelTool {
  return SIDE_PANELS.some((row) => row.tool === tool);
}

/** Each panel's switch, off. */
export const PANEL_SWITCHES_OFF = Object.fromEntries(SIDE_PANELS.map((row) => [row.tool, false])) as Record<PanelTool, false>;

/** Each panel closed. */
export const NO_PANELS = Object.fromEntries(SIDE_PANELS.map((row) => [row.panel, false])) as Record<PanelName, boolean>;

/** The turn's parameters of the panels' switches. */
export function panelParams(tools: Record<PanelTool, boolean>): Record<PanelParam, boolean> {
  return Object.fromEntries(SIDE_PANELS.map((row) => [row.param, tools[row.tool]])) as Record<PanelParam, boolean>;
}

/** Whether each panel's switch is offered. */
export function panelOffered(tool: PanelTool): boolean {
  const row: AnyPanel = sidePanelOf(tool);
  return row.offered ?? true;
}
