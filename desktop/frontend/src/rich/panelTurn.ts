// What a rich panel's stream events are given of the turn that streams them. The panels' cores answer
// the events; the run's state, its activity words and the answer stay the turn's, reached only through
// these calls, so the features need nothing of the conversation or of the agent.
import type { LocaleStrings } from "../i18n/types";
import type { ActivityEntry } from "../shell/activityEntry";

export type StreamPanel = "map" | "social" | "travel";

/** A chip on an answer, as the answer keeps it. */
export interface PanelAttachment {
  kind: string;
  id: string;
  title?: string;
  [key: string]: unknown;
}

export interface PanelTurn {
  /** The run's item for a panel and its title: running, started now, in the interface language. Its id follows the kind alone. */
  panelItem(kind: StreamPanel, title: string): ActivityEntry;
  /** Puts an item in; one of a known id is replaced in its place and keeps its start. */
  upsertActivity(entry: ActivityEntry): void;
  /** Whether the run's activity holds an item of this id. */
  hasActivity(id: string): boolean;
  /** The picture leaves the side stage. */
  closeViewer(): void;
  /** The panel takes the side stage: the other panels, the picture, the previewed file and the document close. */
  takeStage(): void;
  /** Puts a chip on the answer being streamed; one of the same kind and id already there stays alone. */
  attachToAnswer(attachment: PanelAttachment): void;
  now(): number;
  notify(text: string, tone: "success" | "error"): void;
  strings(): LocaleStrings;
}

/** An event's text field trimmed; anything else reads as none. */
export const eventText = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

/** Settles a panel's item, only when its start was seen in this run. */
export function settlePanelItem(turn: PanelTurn, kind: StreamPanel, title: string, status: "done" | "failed", note?: string): void {
  const entry = turn.panelItem(kind, title);
  if (!turn.hasActivity(entry.id)) return;
  turn.upsertActivity({ ...entry, status, endedAt: turn.now(), ...(note ? { note } : {}) });
}
