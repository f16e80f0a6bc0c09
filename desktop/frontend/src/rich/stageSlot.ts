// What a side panel's slot on the stage is handed: the panels' cores and the session's token and
// language. Apart from the panel rows, so that the slots the rows load read it without reaching back.
import type { LocaleCode } from "../i18n/types";
import type { MapPanelStore } from "./maps/mapPanelStore";
import type { SocialDraftStore } from "./social/socialDrafts";
import type { TripPanelCore } from "./travel/tripPanel";

/** The panels' cores as the screen hands them to the side stage. */
export interface SlotStores {
  social: SocialDraftStore;
  maps: MapPanelStore;
  trip: TripPanelCore;
}

export interface StageSlotProps {
  stores: SlotStores;
  accessToken: string | null;
  locale: LocaleCode;
}
