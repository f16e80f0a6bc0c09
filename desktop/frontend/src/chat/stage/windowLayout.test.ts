import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../../shell/fakeShell";
import { windowHandle } from "../../shell/windows";
import { PanelWindowLayout } from "./windowLayout";

let shell: FakeShell;

function setup(width: number, opts: { monitor?: number | null; scale?: number; x?: number; maximized?: boolean } = {}) {
  shell = installFakeShell();
  const scale = opts.scale ?? 1;
  shell.screen.scale = scale;
  shell.screen.monitor = opts.monitor === null ? null : { width: (opts.monitor ?? 1920) * scale, height: 1080 * scale };
  const main = shell.windows.get("main")!;
  Object.assign(main, { width, height: 875, x: opts.x ?? 300, y: 100, maximized: opts.maximized ?? false, minSize: { width: 640, height: 500 } });
  return { main, layout: new PanelWindowLayout(() => windowHandle("main")) };
}

afterEach(() => shell?.uninstall());

const geometry = (w: { width?: number; height?: number; x?: number; y?: number; minSize?: unknown }) => ({ width: w.width, height: w.height, x: w.x, y: w.y, minSize: w.minSize });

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

  it("does not restore a window the user maximised meanwhile, and a failing call clears the saved state", async () => {
    const { main, layout } = setup(1225);
    await layout.setPanelWindowLayout(true);
    main.maximized = true;
    await layout.setPanelWindowLayout(false);
    expect(main.width).toBe(1480);
    expect(layout.widened).toBe(false);

    main.maximized = false;
    main.width = 1225;
    shell.failing.add("shell:window.setPosition");
    await layout.setPanelWindowLayout(true);
    expect(layout.widened).toBe(false);
  });
});
