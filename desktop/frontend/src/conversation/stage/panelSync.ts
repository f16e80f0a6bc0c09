// The composer's social and map switches and the panels they stand for: the social switch opens the
// social panel with a draft to write in and closes it again; the map switch turned off closes the map.
// Whatever closes the mode panels (a task turn, a document, another chat) closes these two as well.
import type { ModeToggles, Panels } from "../composer/modeToggles";
import type { ComposerCore } from "../turn/composerCore";
import type { MapPanelStore } from "../../rich/maps/mapPanelStore";
import type { SocialDraftStore } from "../../rich/social/socialDrafts";

export interface PanelSyncDeps {
  modes: Pick<ModeToggles, "getState" | "subscribe">;
  composer: Pick<ComposerCore, "getState" | "subscribe">;
  maps: Pick<MapPanelStore, "closePanel">;
  social: Pick<SocialDraftStore, "openComposerDraft" | "closePanel">;
  /** The fresh draft's title in the interface language. */
  draftTitle(): string;
}

export function syncModePanels(deps: PanelSyncDeps): () => void {
  let panels: Panels = deps.modes.getState().panels;
  let mapTool = deps.composer.getState().tools.map;
  const offModes = deps.modes.subscribe(() => {
    const next = deps.modes.getState().panels;
    if (next === panels) return;
    const before = panels;
    panels = next;
    if (next.social && !before.social) deps.social.openComposerDraft(deps.draftTitle());
    if (!next.social && before.social) deps.social.closePanel();
    if (!next.map && before.map) deps.maps.closePanel();
  });
  const offComposer = deps.composer.subscribe(() => {
    const on = deps.composer.getState().tools.map;
    if (on === mapTool) return;
    mapTool = on;
    if (!on) deps.maps.closePanel();
  });
  return () => {
    offModes();
    offComposer();
  };
}
