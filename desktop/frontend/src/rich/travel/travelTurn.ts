// The travel events of a turn's first stream: the run's activity item, the trip panel opened with the
// result, and a failed search told. Events of later streams (answers to tool results) never reach here.
import type { ChatStreamHandlers } from "../../service/chatTypes";
import { eventText, type PanelTurn } from "../panelTurn";
import type { TripPanelCore } from "./tripPanel";
import type { TravelPayload } from "./travelTypes";

export function travelHandlers(trip: TripPanelCore, turn: PanelTurn): ChatStreamHandlers {
  let title = "";
  const item = (t: string) => turn.panelItem("travel", t);
  return {
    onTravelStart: (event) => {
      title = eventText(event.title);
      turn.upsertActivity(item(title));
    },
    onTravelEnd: (event) => {
      turn.closeViewer();
      const payload = event as TravelPayload;
      trip.openTripResult(payload);
      const shown = eventText(event.title) || title || (trip.getState().trip?.title ?? "");
      turn.upsertActivity({ ...item(shown), status: "done", endedAt: turn.now() });
    },
    onTravelError: (event) => {
      const message = eventText(event.message);
      const told = message || turn.strings().requestFailed;
      turn.upsertActivity({ ...item(title), status: "failed", note: told, endedAt: turn.now() });
      turn.notify(told, "error");
    },
  };
}
