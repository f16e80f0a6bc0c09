// The main window widens while the side stage is open, so the chat keeps its width beside the stage,
// and comes back to where the user had it when the stage closes. A maximised or full-screen window
// is left alone. Sizes are in logical pixels: what the shell reports is divided by the scale factor.
import type { ShellWindow } from "../../shell/windows";

export const WIDE_WIDTH = 1480;
const MONITOR_MARGIN = 24;
/** A window this close to the target already has room for the stage. */
const CLOSE_ENOUGH = 8;
const WIDE_MIN_WIDTH = 1000;
/** The main window's configured minimum size (the back end's window configuration). */
export const MAIN_MIN_SIZE = { width: 640, height: 500 };

export type LayoutWindow = Pick<
  ShellWindow,
  "isMaximized" | "isFullscreen" | "innerSize" | "outerPosition" | "scaleFactor" | "currentMonitor" | "setSize" | "setPosition" | "setMinSize"
>;

interface Saved {
  width: number;
  height: number;
  x: number;
  y: number;
}

export class PanelWindowLayout {
  private saved: Saved | null = null;
  private queue: Promise<void> = Promise.resolve();

  constructor(private readonly window: () => LayoutWindow | null) {}

  /** Widens for an open stage or gives the saved geometry back; calls run one after another. */
  setPanelWindowLayout(open: boolean): Promise<void> {
    this.queue = this.queue.then(() => (open ? this.widen() : this.restore()));
    return this.queue;
  }

  get widened(): boolean {
    return this.saved !== null;
  }

  private async widen(): Promise<void> {
    const win = this.window();
    if (!win || this.saved) return;
    try {
      if ((await win.isMaximized()) || (await win.isFullscreen())) return;
      const scale = await win.scaleFactor();
      const monitor = await win.currentMonitor();
      const area = monitor?.workArea;
      const room = area ? area.size.width : monitor?.size.width;
      const target = room !== undefined ? Math.min(WIDE_WIDTH, room / scale - MONITOR_MARGIN) : WIDE_WIDTH;
      const size = await win.innerSize();
      const position = await win.outerPosition();
      const now = { width: size.width / scale, height: size.height / scale, x: position.x / scale, y: position.y / scale };
      if (now.width >= target - CLOSE_ENOUGH) return;
      this.saved = now;
      let x = Math.round(now.x - (target - now.width) / 2);
      // Where the shell names the work area the widened window stays inside it, clear of panels and docks.
      if (area) x = Math.max(Math.ceil(area.position.x / scale), Math.min(x, Math.floor((area.position.x + area.size.width) / scale - target)));
      await win.setSize(target, now.height);
      await win.setPosition(x, now.y);
      await win.setMinSize({ width: Math.min(WIDE_MIN_WIDTH, target), height: MAIN_MIN_SIZE.height });
    } catch {
      this.saved = null;
    }
  }

  private async restore(): Promise<void> {
    const saved = this.saved;
    this.saved = null;
    const win = this.window();
    if (!saved || !win) return;
    try {
      // The minimum comes back even for a window the user maximised meanwhile: else it could never be
      // made narrower than the widened one once it is restored.
      await win.setMinSize(MAIN_MIN_SIZE);
      if ((await win.isMaximized()) || (await win.isFullscreen())) return;
      await win.setSize(saved.width, saved.height);
      await win.setPosition(saved.x, saved.y);
    } catch {
      // The window keeps what it has; the next opening starts from it.
    }
  }
}
