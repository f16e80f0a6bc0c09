// The turn as the rich panels' cores see it: the run's state and the agent's activity words stay on
// this side, and the panels get calls that need neither.
import { panelItem } from "../../agent/activity";
import type { LocaleStrings } from "../../i18n/types";
import type { PanelTurn } from "../../rich/panelTurn";
import type { RunStateAccess } from "../records/runState";
import type { DocumentTurn } from "./stage";

/** What the branches of a stream are given of the turn. */
export interface StreamTurn extends DocumentTurn {
  notify(text: string, tone: "success" | "error"): void;
  strings(): LocaleStrings;
}

export function panelTurnOf(runs: RunStateAccess, turn: StreamTurn, takeStage: () => void): PanelTurn {
  return {
    panelItem: (kind, title) => panelItem(kind, title, turn.locale(), turn.now()),
    upsertActivity: (entry) => turn.upsertActivity(entry),
    hasActivity: (id) => runs.getState().activity.some((a) => a.id === id),
    closeViewer: () => runs.set({ viewer: null }),
    takeStage,
    attachToAnswer: (attachment) =>
      turn.updateLastAssistant((m) =>
        m.attachments?.some((a) => a.kind === attachment.kind && a.id === attachment.id) ? m : { ...m, attachments: [...(m.attachments ?? []), attachment] },
      ),
    now: () => turn.now(),
    notify: (text, tone) => turn.notify(text, tone),
    strings: () => turn.strings(),
  };
}
