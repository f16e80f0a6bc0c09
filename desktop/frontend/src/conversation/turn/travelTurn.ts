// The travel events of a turn's first stream: the run's activity item, the trip panel opened with the
// result, and a failed search told. Events of later streams (answers to tool results) never reach here.

import { panelItem, type ActivityLocale } from "../../agent/activity";
import type { TripPanelCore } from "../../rich/travel/tripPanel";
import type { TravelPayload } from "../../rich/travel/travelTypes";
import type { ChatStreamHandlers } from "../../service/chatTypes";
import type { ActivityEntry } from "../../shell/activityEntry";
import type { RunStateAccess } from "./runState";

export interface TravelTurn {
  upsertActivity(entry: ActivityEntry): void;
  locale(): ActivityLocale;
  now(): number;
  notify(text: string, tone: "error"): void;
  /** "Request failed" in the interface language. */
  requestFailed(): string;
}

const textOf = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

export function travelHandlers(trip: TripPanelCore, runs: RunStateAccess, turn: TravelTurn): ChatStreamHandlers {
  let title = "";
  const item = (t: string) => panelItem("travel", t, turn.locale(), turn.now());
  return {
    onTravelStart: (event) => {
      title = textOf(event.title);
      turn.upsertActivity(item(title));
    },
    onTravelEnd: (event) => {
      runs.set({ viewer: null });
      const payload = event as TravelPayload;
      trip.openTripResult(payload);
      const shown = textOf(event.title) || title || (trip.getState().trip?.title ?? "");
      turn.upsertActivity({ ...item(shown), status: "done", endedAt: turn.now() });
    },
    onTravelError: (event) => {
      const message = textOf(event.message);
      turn.upsertActivity({ ...item(title), status: "failed", note: message || turn.requestFailed(), endedAt: turn.now() });
      turn.notify(message || turn.requestFailed(), "error");
    },
  };
}
