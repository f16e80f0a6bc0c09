// The composer's mode switches and the exclusions between them: web search and reasoning exclude each
// other; a task turn goes alone; social and trip open their panels and close the others.

import type { ComposerCore, ToolSwitches } from "../turn/composerCore";
import { Store } from "../../service/store";
import { TRIP_TITLE, type TripPanelCore } from "../../rich/travel/tripPanel";

export interface Panels {
  social: boolean;
  trip: boolean;
  map: boolean;
}

const NO_PANELS: Panels = { social: false, trip: false, map: false };

export class ModeToggles extends Store<{ panels: Panels }> {
  constructor(
    private readonly composer: Pick<ComposerCore, "getState" | "setTools">,
    private readonly trip?: TripPanelCore,
    /** Closes the map, the picture, the previewed file and the document: a side panel takes the stage. */
    private readonly clearStage?: () => void,
  ) {
    super({ panels: NO_PANELS });
    // The trip flag and the trip panel's own state are one: a travel answer or the panel's close
    // button changes the panel, and the flag follows with its exclusions.
    trip?.subscribe(() => {
      const open = trip.getState().panelOpen;
      if (open === this.state.panels.trip) return;
      this.set({ panels: open ? { social: false, trip: true, map: false } : { ...this.state.panels, trip: false } });
    });
  }

  private on(tool: keyof ToolSwitches): boolean {
    return this.composer.getState().tools[tool];
  }

  private tools(fn: (t: ToolSwitches) => ToolSwitches): void {
    this.composer.setTools(fn);
  }

  private panels(next: Panels | ((p: Panels) => Panels)): void {
    this.set({ panels: typeof next === "function" ? next(this.state.panels) : next });
    if (!this.state.panels.trip && this.trip?.getState().panelOpen) this.trip.closePanel();
  }

  closePanels(): void {
    this.panels(NO_PANELS);
  }

  toggleWebSearch = (): void => this.tools((t) => ({ ...t, web: !t.web, reasoning: t.web ? t.reasoning : false }));

  toggleReasoning = (): void => this.tools((t) => ({ ...t, reasoning: !t.reasoning, web: t.reasoning ? t.web : false }));

  toggleImageMode = (): void => this.tools((t) => ({ ...t, image: !t.image, task: t.image ? t.task : false }));

  toggleSocialMode = (): void => {
    const on = !this.on("social");
    this.tools((t) => (on ? { ...t, social: true, task: false, travel: false } : { ...t, social: false }));
    this.panels((p) => (on ? { social: true, trip: false, map: false } : { ...p, social: false }));
    if (on) this.clearStage?.();
  };

  toggleTravelMode = (): void => {
    const on = !this.on("travel");
    this.tools((t) => (on ? { ...t, travel: true, task: false, social: false } : { ...t, travel: false }));
    this.panels((p) => (on ? { social: false, trip: true, map: false } : { ...p, trip: false }));
    if (on) {
      this.clearStage?.();
      this.trip?.openPlaceholder(TRIP_TITLE);
    }
  };

  toggleTaskMode = (): void => {
    const on = !this.on("task");
    this.tools((t) => (on ? { ...t, task: true, social: false, travel: false, map: false, image: false } : { ...t, task: false }));
    if (on) this.closePanels();
  };

  toggleMapMode = (): void => {
    const on = !this.on("map");
    this.tools((t) => (on ? { ...t, map: true, task: false } : { ...t, map: false }));
    if (!on) this.panels((p) => ({ ...p, map: false }));
  };

  /** A chip's remove button: the mode off, through its own toggle so that its panel goes too. */
  turnOff(tool: keyof ToolSwitches): void {
    if (!this.on(tool)) return;
    const toggles: Record<keyof ToolSwitches, () => void> = {
      web: this.toggleWebSearch,
      reasoning: this.toggleReasoning,
      image: this.toggleImageMode,
      social: this.toggleSocialMode,
      travel: this.toggleTravelMode,
      task: this.toggleTaskMode,
      map: this.toggleMapMode,
    };
    toggles[tool]();
  }
}
