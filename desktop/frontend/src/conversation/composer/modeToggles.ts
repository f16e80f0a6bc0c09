// The composer's mode switches and the exclusions between them: web search and reasoning exclude each
// other; a task turn goes alone; a side panel's switch turns off the switches its row names, and where
// it opens its panel, closes the others.

import type { ComposerCore, ToolSwitches } from "../turn/composerCore";
import type { LocaleStrings } from "../../i18n/types";
import { Store } from "../../service/store";
import {
  NO_PANELS,
  PANEL_SWITCHES_OFF,
  isPanelTool,
  panelsWith,
  sidePanelOf,
  type AnyPanel,
  type PanelCores,
  type PanelName,
  type PanelTool,
} from "../../rich/sidePanels";

export type Panels = Record<PanelName, boolean>;

/** This panel open, the others closed. */
const onlyPanel = (panel: PanelName): Panels => ({ ...NO_PANELS, [panel]: true });

export class ModeToggles extends Store<{ panels: Panels }> {
  constructor(
    private readonly composer: Pick<ComposerCore, "getState" | "setTools">,
    private readonly cores: PanelCores,
    /** The interface's texts, for what a panel shows once its switch opened it. */
    private readonly strings: () => LocaleStrings,
    /** Closes the panels their switches do not open, the picture, the previewed file and the document: a side panel takes the stage. */
    private readonly clearStage?: () => void,
  ) {
    super({ panels: NO_PANELS });
    // A panel whose switch follows it and its own state are one: an answer that opens it or its close
    // button changes the panel, and the flag follows with its exclusions.
    for (const { row, core } of panelsWith(cores)) {
      if (!row.switchFollowsPanel) continue;
      const panel = row.panel as PanelName;
      core.subscribe(() => {
        const open = row.isOpen(core);
        if (open === this.state.panels[panel]) return;
        this.set({ panels: open ? onlyPanel(panel) : { ...this.state.panels, [panel]: false } });
      });
    }
  }

  private on(tool: keyof ToolSwitches): boolean {
    return this.composer.getState().tools[tool];
  }

  private tools(fn: (t: ToolSwitches) => ToolSwitches): void {
    this.composer.setTools(fn);
  }

  private panels(next: Panels | ((p: Panels) => Panels)): void {
    this.set({ panels: typeof next === "function" ? next(this.state.panels) : next });
  }

  closePanels(): void {
    this.panels(NO_PANELS);
  }

  toggleWebSearch = (): void => this.tools((t) => ({ ...t, web: !t.web, reasoning: t.web ? t.reasoning : false }));

  toggleReasoning = (): void => this.tools((t) => ({ ...t, reasoning: !t.reasoning, web: t.reasoning ? t.web : false }));

  toggleImageMode = (): void => this.tools((t) => ({ ...t, image: !t.image, task: t.image ? t.task : false }));

  /** A side panel's switch, with the exclusions of its row. */
  togglePanelMode = (tool: PanelTool): void => {
    const row: AnyPanel = sidePanelOf(tool);
    const on = !this.on(tool);
    const off = Object.fromEntries(row.excludes.map((k) => [k, false]));
    this.tools((t) => (on ? { ...t, [tool]: true, ...off } : { ...t, [tool]: false }));
    if (row.switchOpensPanel) this.panels((p) => (on ? onlyPanel(row.panel as PanelName) : { ...p, [row.panel]: false }));
    else if (!on) this.panels((p) => ({ ...p, [row.panel]: false }));
    if (on && row.switchOpensPanel) {
      this.clearStage?.();
      row.opened?.(this.cores[row.panel as PanelName], this.strings());
    }
  };

  toggleTaskMode = (): void => {
    const on = !this.on("task");
    this.tools((t) => (on ? { ...t, task: true, ...PANEL_SWITCHES_OFF, image: false } : { ...t, task: false }));
    if (on) this.closePanels();
  };

  /** A chip's remove button: the mode off, through its own toggle so that its panel goes too. */
  turnOff(tool: keyof ToolSwitches): void {
    if (!this.on(tool)) return;
    if (isPanelTool(tool)) return this.togglePanelMode(tool);
    const toggles: Record<Exclude<keyof ToolSwitches, PanelTool>, () => void> = {
      web: this.toggleWebSearch,
      reasoning: this.toggleReasoning,
      image: this.toggleImageMode,
      task: this.toggleTaskMode,
    };
    toggles[tool]();
  }
}
