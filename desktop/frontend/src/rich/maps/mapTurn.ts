// The map events of an answer's first stream: the run's activity item, the finished map opened on the
// side stage over everything else there, and the map's chip on the answer.
import type { ChatStreamHandlers } from "../../service/chatTypes";
import { eventText, settlePanelItem, type PanelTurn } from "../panelTurn";
import { mapAttachmentOf, parseMapPayload } from "./mapData";
import type { MapPanelStore } from "./mapPanelStore";

export function mapHandlers(maps: MapPanelStore, turn: PanelTurn): ChatStreamHandlers {
  let title = "";
  return {
    onMapStart: (event) => {
      title = eventText(event.title);
      turn.upsertActivity(turn.panelItem("map", title));
    },
    onMapEnd: (event) => {
      const artifact = parseMapPayload(event);
      if (!artifact) {
        settlePanelItem(turn, "map", title, "failed", turn.strings().mapLoadError);
        turn.notify(turn.strings().mapLoadError, "error");
        return;
      }
      settlePanelItem(turn, "map", eventText(event.title) || title, "done");
      turn.closeViewer();
      turn.takeStage();
      maps.openArtifact(artifact);
      turn.attachToAnswer(mapAttachmentOf(event, artifact));
    },
    onMapError: (event) => {
      const message = eventText(event.message) || turn.strings().mapLoadError;
      settlePanelItem(turn, "map", title, "failed", message);
      turn.notify(message, "error");
    },
  };
}
