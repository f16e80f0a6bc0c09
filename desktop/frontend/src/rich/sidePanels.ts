// The side panels a composer switch stands for, each declared once: its switch and the switches it
// turns off, whether the switch itself opens the panel, the chat request's flag while it is on, the
// stream events its core answers and its chip's text. The composer's modes, the turn's request and
// stream, and the chips read this list; a panel's own code stays in its folder.
import type { ComponentType } from "react";
import type { LocaleStrings } from "../i18n/types";
import type { ChatRequest, ChatStreamHandlers } from "../service/chatTypes";
import type { PanelTurn } from "./panelTurn";
import type { SlotStores, StageSlotProps } from "./stageSlot";
import { mapHandlers, type MapStage } from "./maps/mapTurn";
import { socialHandlers } from "./social/socialTurn";
import type { SocialDraftStore } from "./social/socialDrafts";
import { travelHandlers } from "./travel/travelTurn";
import { TRIP_TITLE, type TripPanelCore } from "./travel/tripPanel";

export type { SlotStores, StageSlotProps } from "./stageSlot";

/** The panels' cores as the side stage holds them. */
export interface PanelStores extends MapStage {
  social: SocialDraftStore;
  /** None: the page has no trip panel, and travel events are dropped. */
  trip?: TripPanelCore;
}

/** The composer's switches that are not a panel's. */
export type PlainSwitch = "web" | "reasoning" | "image" | "task";

export interface SidePanel {
  /** The composer's switch. */
  readonly tool: string;
  /** The panel's name among the modes' open panels. */
  readonly panel: string;
  /** The switches that go off when this one goes on. */
  readonly excludes: readonly string[];
  /**
   * The switch opens the panel, taking the side stage from the other panels, and attached files turn
   * it off again; otherwise the panel opens with its first answer and the switch only asks for one.
   */
  readonly switchOpensPanel: boolean;
  /** What the panel shows once its switch opened it. */
  opened?(stores: Pick<PanelStores, "trip">): void;
  /** The turn's parameter while the switch is on, and the request's flag it becomes. */
  readonly param: string;
  readonly requestFlag: keyof ChatRequest;
  /** The events of an answer's first stream that the panel's core answers. */
  handlers(stores: PanelStores, turn: PanelTurn): ChatStreamHandlers;
  /** The chip under the composer while the switch is on. */
  chip(t: LocaleStrings): string;
  /** Whether the panel takes the side stage, and how to hear that change. */
  isOpen(stores: SlotStores): boolean;
  subscribeOpen(stores: SlotStores, changed: () => void): () => void;
  /** The panel on the side stage, loaded the first time it shows (it brings its own libraries). */
  stage(): Promise<{ default: ComponentType<StageSlotProps> }>;
}

export const SIDE_PANELS = [
  {
    tool: "social",
    panel: "social",
    excludes: ["task", "travel"],
    switchOpensPanel: true,
    param: "useSocial",
    requestFlag: "use_social",
    handlers: (stores, turn) => socialHandlers(stores, turn),
    chip: (t) => t.toolSocial,
    isOpen: (stores) => stores.social.getState().panelOpen,
    subscribeOpen: (stores, changed) => stores.social.subscribe(changed),
    stage: async () => ({ default: (await import("./social/SocialStageSlot")).SocialStageSlot }),
  },
  {
    tool: "travel",
    panel: "trip",
    excludes: ["task", "social"],
    switchOpensPanel: true,
    opened: ({ trip }) => trip?.openPlaceholder(TRIP_TITLE),
    param: "useTravel",
    requestFlag: "use_travel",
    handlers: (stores, turn) => (stores.trip ? travelHandlers(stores.trip, turn) : {}),
    chip: (t) => t.modeChipTrip,
    isOpen: (stores) => stores.trip.getState().panelOpen,
    subscribeOpen: (stores, changed) => stores.trip.subscribe(changed),
    stage: async () => ({ default: (await import("./travel/TripStageSlot")).TripStageSlot }),
  },
  {
    tool: "map",
    panel: "map",
    excludes: ["task"],
    switchOpensPanel: false,
    param: "useMap",
    requestFlag: "use_map",
    handlers: (stores, turn) => mapHandlers(stores, turn),
    chip: (t) => t.toolMap,
    isOpen: (stores) => stores.maps.getState().panelOpen && stores.maps.getState().artifact !== null,
    subscribeOpen: (stores, changed) => stores.maps.subscribe(changed),
    stage: async () => ({ default: (await import("./maps/MapStageSlot")).MapStageSlot }),
  },
] as const satisfies readonly SidePanel[];

export type PanelTool = (typeof SIDE_PANELS)[number]["tool"];
export type PanelName = (typeof SIDE_PANELS)[number]["panel"];
export type PanelParam = (typeof SIDE_PANELS)[number]["param"];
type PanelRow = (typeof SIDE_PANELS)[number];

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
