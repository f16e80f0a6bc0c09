// The map and social events of an answer's first stream: the panels they open on the side stage, the
// run's activity items, and the map chip on the answer. Later streams of the turn (answers to tool
// results) carry none of these and are not given the handlers.
import { panelItem } from "../../agent/activity";
import { mapsSocialTexts } from "../../i18n/areas/mapsAndSocial";
import { mapAttachmentOf, parseMapPayload } from "../../rich/maps/mapData";
import type { MapPanelStore } from "../../rich/maps/mapPanelStore";
import type { SocialDraftStore } from "../../rich/social/socialDrafts";
import type { ChatStreamHandlers } from "../../service/chatTypes";
import type { LocaleStrings } from "../../i18n/types";
import type { ActivityEntry } from "../../shell/activityEntry";
import type { DocumentTurn } from "./stage";
import type { RunStateAccess } from "./runState";

export interface RichPanelTurn extends DocumentTurn {
  notify(text: string, tone: "success" | "error"): void;
  strings(): LocaleStrings;
}

export interface RichPanels {
  runs: RunStateAccess;
  maps: MapPanelStore;
  social: SocialDraftStore;
  /** A map takes the side stage: the social and trip panels, the file preview and the document close. */
  closeForMap(): void;
}

const text = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

export function richPanelHandlers(panels: RichPanels, turn: RichPanelTurn): ChatStreamHandlers {
  const item = (kind: "map" | "social", title: string) => panelItem(kind, title, turn.locale(), turn.now());
  // An item settles only when its start was seen in this run.
  const settle = (kind: "map" | "social", title: string, status: "done" | "failed", note?: string) => {
    const entry = item(kind, title);
    if (!panels.runs.getState().activity.some((a) => a.id === entry.id)) return;
    const settled: ActivityEntry = { ...entry, status, endedAt: turn.now(), ...(note ? { note } : {}) };
    turn.upsertActivity(settled);
  };
  let mapTitle = "";
  let socialTitle = "";
  return {
    onMapStart: (event) => {
      mapTitle = text(event.title);
      turn.upsertActivity(item("map", mapTitle));
    },
    onMapEnd: (event) => {
      const artifact = parseMapPayload(event);
      if (!artifact) {
        settle("map", mapTitle, "failed", turn.strings().mapLoadError);
        turn.notify(turn.strings().mapLoadError, "error");
        return;
      }
      settle("map", text(event.title) || mapTitle, "done");
      panels.runs.set({ viewer: null });
      panels.closeForMap();
      panels.maps.openArtifact(artifact);
      turn.updateLastAssistant((m) =>
        m.attachments?.some((a) => a.kind === "map" && a.id === artifact.mapId)
          ? m
          : { ...m, attachments: [...(m.attachments ?? []), mapAttachmentOf(event, artifact)] },
      );
    },
    onMapError: (event) => {
      const message = text(event.message) || turn.strings().mapLoadError;
      settle("map", mapTitle, "failed", message);
      turn.notify(message, "error");
    },
    onSocialStart: (event) => {
      socialTitle = text(event.title);
      panels.runs.set({ viewer: null });
      turn.upsertActivity(item("social", socialTitle));
      panels.social.startDraft(event);
    },
    onSocialEnd: (event) => {
      settle("social", text(event.title) || socialTitle, "done");
      panels.social.finishDraft(event);
    },
    onSocialError: (event) => {
      const message = text(event.message) || mapsSocialTexts(turn.strings().code).socialDraftFailed;
      settle("social", socialTitle, "failed", message);
      panels.social.failDraft(event, mapsSocialTexts(turn.strings().code).socialDraftFailed);
    },
  };
}
