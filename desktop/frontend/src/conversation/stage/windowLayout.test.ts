import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../../shell/fakeShell";
import { windowHandle } from "../../shell/windows";
import { PanelWindowLayout } from "./windowLayout";

let shell: FakeShell;

function setup(
  width: number,
  opts: { monitor?: number | null; scale?: number; x?: number; maximized?: boolean; workArea?: { x: number; width: number } } = {},
) {
  shell = installFakeShell();
  const scale = opts.scale ?? 1;
  shell.screen.scale = scale;
  shell.screen.monitor = opts.monitor === null ? null : { width: (opts.monitor ?? 1920) * scale, height: 1080 * scale };
  if (opts.workArea) shell.screen.workArea = { x: opts.workArea.x * scale, y: 0, width: opts.workArea.width * scale, height: 1040 * scale };
  const main = shell.windows.get("main")!;
  Object.assign(main, { width, height: 875, x: opts.x ?? 300, y: 100, maximized: opts.maximized ?? false, minSize: { width: 640, height: 500 } });
  return { main, layout: new PanelWindowLayout(() => windowHandle("main")) };
}

afterEach(() => shell?.uninstall());

const geometry = (w: { width?: number; height?: number; x?: number; y?: number; minSize?: unknown }) => ({
  width: w.width,
  height: w.height,
  x: w.x,
  y: w.y,
  minSize: w.minSize,
});

describe("widening the main window for the side stage", () => {
  it.each([
    ["1x", 1],
    ["2x", 2],
  ])("grows a 1225 px window to 1480 px, 127.5 px further left (rounded), and gives everything back on close (%s)", async (_name, scale) => {
    const { main, layout } = setup(1225, { scale });
    await layout.setPanelWindowLayout(true);
    expect(geometry(main)).toEqual({ width: 1480, height: 875, x: 173, y: 100, minSize: { width: 1000, height: 500 } });
    // A second opening while widened changes nothing.
    await layout.setPanelWindowLayout(true);
    expect(main.width).toBe(1480);
    await layout.setPanelWindowLayout(false);
    expect(geometry(main)).toEqual({ width: 1225, height: 875, x: 300, y: 100, minSize: { width: 640, height: 500 } });
  });

  it.each([
    ["a window within 8 px of the target", 1475, {}],
    ["a maximised window", 1225, { maximized: true }],
  ])("leaves %s alone", async (_name, width, opts) => {
    const { main, layout } = setup(width, opts);
    const before = geometry(main);
    await layout.setPanelWindowLayout(true);
    await layout.setPanelWindowLayout(false);
    expect(geometry(main)).toEqual(before);
  });

  it("fits a small monitor with its margin, and takes 1480 when the monitor is unknown", async () => {
    const small = setup(1000, { monitor: 1366 });
    await small.layout.setPanelWindowLayout(true);
    expect(small.main).toMatchObject({ width: 1342, x: 129, minSize: { width: 1000, height: 500 } });
    shell.uninstall();
    const unknown = setup(1225, { monitor: null });
    await unknown.layout.setPanelWindowLayout(true);
    expect(unknown.main.width).toBe(1480);
  });

  // A 1920 px monitor with a 70 px dock on the left: 1850 px of work area from x = 70.
  it.each([
    ["near the left edge moves right into the work area", 100, 1, 70],
    ["near the right edge moves left into the work area", 650, 1, 1920 - 1480],
    ["in the middle stays centred", 300, 1, 173],
    ["near the left edge at 2x moves right into the work area", 100, 2, 70],
  ])("a window %s", async (_name, x, scale, widenedX) => {
    const { main, layout } = setup(1225, { x, scale, workArea: { x: 70, width: 1850 } });
    await layout.setPanelWindowLayout(true);
    expect(main).toMatchObject({ width: 1480, x: widenedX });
  });

  it("takes its width from the work area the shell names", async () => {
    const { main, layout } = setup(1000, { monitor: 1366, workArea: { x: 0, width: 1300 } });
    await layout.setPanelWindowLayout(true);
    expect(main).toMatchObject({ width: 1276, x: 24 });
  });

  it("does not restore a window the user maximised meanwhile, and a failing call clears the saved state", async () => {
    const { main, layout } = setup(1225);
    await layout.setPanelWindowLayout(true);
    main.maximized = true;
    await layout.setPanelWindowLayout(false);
    expect(main.width).toBe(1480);
    expect(layout.widened).toBe(false);
    // Its minimum is the usual one again, so it can be made narrow once the user restores it.
    expect(main.minSize).toEqual({ width: 640, height: 500 });

    main.maximized = false;
    main.width = 1225;
    shell.failing.add("shell:window.setPosition");
    await layout.setPanelWindowLayout(true);
    expect(layout.widened).toBe(false);
  });
});
