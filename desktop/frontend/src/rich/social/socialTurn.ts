// The social events of an answer's first stream: the draft streamed into the social panel and the
// run's activity item that follows it.
import { mapsSocialTexts } from "../../i18n/areas/mapsAndSocial";
import type { ChatStreamHandlers } from "../../service/chatTypes";
import { eventText, settlePanelItem, type PanelTurn } from "../panelTurn";
import type { SocialDraftStore } from "./socialDrafts";

export function socialHandlers(social: SocialDraftStore, turn: PanelTurn): ChatStreamHandlers {
  let title = "";
  return {
    onSocialStart: (event) => {
      title = eventText(event.title);
      turn.closeViewer();
      turn.upsertActivity(turn.panelItem("social", title));
      social.startDraft(event);
    },
    onSocialEnd: (event) => {
      settlePanelItem(turn, "social", eventText(event.title) || title, "done");
      social.finishDraft(event);
    },
    onSocialError: (event) => {
      const failed = mapsSocialTexts(turn.strings().code).socialDraftFailed;
      settlePanelItem(turn, "social", title, "failed", eventText(event.message) || failed);
      social.failDraft(event, failed);
    },
  };
}
