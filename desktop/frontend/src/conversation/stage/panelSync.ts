// The side panels follow the composer's modes: a panel whose mode goes off closes, and a panel whose
// row says it closes with its switch closes when that switch goes off. Whatever closes the mode panels
// (a task turn, a document, another chat) closes these as well.
import type { ModeToggles, Panels } from "../composer/modeToggles";
import type { ComposerCore } from "../turn/composerCore";
import { panelsWith, type PanelCores, type PanelName, type PanelTool } from "../../rich/sidePanels";

export interface PanelSyncDeps {
  modes: Pick<ModeToggles, "getState" | "subscribe">;
  composer: Pick<ComposerCore, "getState" | "subscribe">;
  cores: PanelCores;
}

export function syncModePanels(deps: PanelSyncDeps): () => void {
  const panels = panelsWith(deps.cores);
  let open: Panels = deps.modes.getState().panels;
  const switchOf = (tool: string) => deps.composer.getState().tools[tool as PanelTool];
  let switches = panels.map(({ row }) => switchOf(row.tool));
  const offModes = deps.modes.subscribe(() => {
    const next = deps.modes.getState().panels;
    if (next === open) return;
    const before = open;
    open = next;
    for (const { row, core } of panels) {
      const panel = row.panel as PanelName;
      if (before[panel] && !next[panel]) row.close(core);
    }
  });
  const offComposer = deps.composer.subscribe(() => {
    const now = panels.map(({ row }) => switchOf(row.tool));
    panels.forEach(({ row, core }, i) => {
      if (row.closesWithSwitch && switches[i] && !now[i]) row.close(core);
    });
    switches = now;
  });
  return () => {
    offModes();
    offComposer();
  };
}
