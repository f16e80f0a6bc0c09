// The orb window against a fake desktop shell: where it goes, how it fits its content, drag and click,
// keys, and what it sends. jsdom lays nothing out, so a small layout model stands in for the browser's:
// the stage is the lens orb (96 px) with the bubble above it (60 px and a gap), or the menu (200 px) in
// its place; below it the 8 px gap and the 40 px controls row.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setBridge, type Bridge } from "../shell/bridge";
import { installFakeShell, type FakeShell, type FakeWindow } from "../shell/fakeShell";
import type { OrbBubbleState, OrbCommand, OrbState } from "../shell/orb";
import { ORB_POSITION_KEY } from "./orbWindow";

const motionSeen: { holder: { current: number } | null } = { holder: null };
vi.mock("../look/lensOrb/HeroLensOrb", () => ({
  HeroLensOrb: (p: { motion?: { current: number } | null }) => {
    motionSeen.holder = p.motion ?? null;
    return <div className="hero-lens-orb" data-testid="lens" />;
  },
}));

const { OrbWindowApp } = await import("./OrbWindowApp");

// ---- layout model -------------------------------------------------------------------------------
const layout = { extraHeight: 0 };
function stageHeight(): number {
  const bubble = document.querySelector(".orb-mode__bubble") ? 68 : 0;
  const menu = document.querySelector('.orb-mode [role="menu"]') ? 200 : 0;
  return Math.max(96 + bubble, menu) + layout.extraHeight;
}
// Layout boxes (the orb measures layout, not the animated rendering): [top, left, height].
function box(el: Element): [number, number, number] {
  if (el.classList.contains("orb-mode")) return [0, 0, stageHeight() + 48];
  if (el.classList.contains("orb-mode__controls")) return [stageHeight() + 8, 0, 40];
  if (el.classList.contains("composer-plus-btn")) return [stageHeight() + 14, 12, 28];
  return [0, 0, 0];
}
function installLayout() {
  // As in a browser, the offset measures are whole pixels and the computed height keeps the fraction.
  vi.spyOn(HTMLElement.prototype, "offsetTop", "get").mockImplementation(function (this: HTMLElement) {
    return Math.round(box(this)[0]);
  });
  vi.spyOn(HTMLElement.prototype, "offsetLeft", "get").mockImplementation(function (this: HTMLElement) {
    return Math.round(box(this)[1]);
  });
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
    return Math.round(box(this)[2]);
  });
  const computed = window.getComputedStyle.bind(window);
  vi.spyOn(window, "getComputedStyle").mockImplementation((el: Element, pseudo?: string | null) => {
    const style = computed(el, pseudo);
    if (el.classList.contains("orb-mode")) style.setProperty("height", `${box(el)[2]}px`);
    return style;
  });
  // A rendered box mid-animation, smaller than the layout: the orb must not size itself by it.
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    const [top, left, height] = box(this);
    return { top: top * 0.96 + 8, left, height: height * 0.96, width: 316, bottom: 0, right: 0, x: left, y: top, toJSON: () => ({}) } as DOMRect;
  });
}

// ---- resize observer ----------------------------------------------------------------------------
const observers = new Set<{ cb: () => void; on: boolean }>();
class FakeResizeObserver {
  entry: { cb: () => void; on: boolean };
  constructor(cb: () => void) {
    this.entry = { cb, on: false };
    observers.add(this.entry);
  }
  observe() {
    this.entry.on = true;
  }
  unobserve() {}
  disconnect() {
    this.entry.on = false;
  }
}
/** What the browser does after a layout change: the observer reports, and the fits settle. */
async function relayout() {
  await act(async () => {
    for (const o of observers) if (o.on) o.cb();
  });
  await settle();
}
async function settle() {
  // A fit is a handful of awaited shell calls; the fake answers each in a microtask.
  for (let i = 0; i < 4; i += 1) await act(async () => new Promise((r) => setTimeout(r, 0)));
}

// ---- fake shell ---------------------------------------------------------------------------------
let shell: FakeShell;
const orb = (): FakeWindow => shell.windows.get("orb")!;
const commands = () => shell.emittedTo("main", "orb:command") as OrbCommand[];
const calls = (cmd: string) => shell.calls.filter((c) => c.cmd === cmd);

function setup({
  area = { x: 0, y: 0, width: 1920, height: 1040 } as FakeShell["screen"]["workArea"] | null,
  scale = 1,
  stored = undefined as string | undefined,
} = {}) {
  shell = installFakeShell({ label: "orb", windows: ["main", "orb"] });
  Object.assign(orb(), { visible: false, width: 330, height: 144 });
  shell.screen.scale = scale;
  if (area) {
    shell.screen.monitor = { width: area.x + area.width, height: area.y + area.height + 40 };
    shell.screen.workArea = area;
  }
  shell.commands.set("set_window_hud_clip", () => null);
  shell.commands.set("set_window_hud_frame", () => null);
  if (stored !== undefined) localStorage.setItem(ORB_POSITION_KEY, stored);
}

async function mountPlaced() {
  const view = render(<OrbWindowApp />);
  await waitFor(() => expect(orb().visible).toBe(true));
  await settle();
  return view;
}

const bubble = (over: Partial<OrbBubbleState> = {}): OrbBubbleState => ({
  title: "Plan the trip",
  working: true,
  items: [],
  fallback: "Working on it",
  startedAt: null,
  lastTextAt: 0,
  waiting: false,
  doneText: "Answer ready · click to open",
  ...over,
});
const TOOLS = { web: false, reasoning: false, image: false, social: false, travel: false, travelEnabled: true, task: false, map: false, mapEnabled: true };
const orbState = (over: Partial<OrbState> = {}): OrbState => ({ signedIn: true, busy: false, voiceState: "idle", bubble: null, tools: TOOLS, ...over });
async function publish(state: OrbState) {
  await act(async () => shell.deliver("orb:state", state, "main"));
  await settle();
}

beforeEach(() => {
  localStorage.clear();
  layout.extraHeight = 0;
  observers.clear();
  installLayout();
  vi.stubGlobal("ResizeObserver", FakeResizeObserver);
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  shell?.uninstall();
  setBridge(null);
});

describe("the first placement", () => {
  it.each([
    [
      "no stored position: the bottom-right corner inset 24",
      { area: { x: 100, y: 30, width: 1820, height: 1010 } },
      { x: 1566, y: 872, width: 330, height: 144 },
    ],
    [
      "a stored position off every monitor comes back into the work area",
      { area: { x: 100, y: 30, width: 1820, height: 1010 }, stored: '{"x":5000,"y":-300}' },
      { x: 1590, y: 30, width: 330, height: 144 },
    ],
    ["a stored position inside the area is kept", { stored: '{"x":200,"y":300}' }, { x: 200, y: 300, width: 330, height: 144 }],
    ["a work area narrower than 330 gives its width", { area: { x: 0, y: 0, width: 300, height: 800 } }, { x: 0, y: 632, width: 300, height: 144 }],
    [
      "physical work areas are divided by the monitor's scale",
      { area: { x: 0, y: 0, width: 3840, height: 2080 }, scale: 2 },
      { x: 1566, y: 872, width: 330, height: 144 },
    ],
    ["no monitor: 0, 0", { area: null }, { x: 0, y: 0, width: 330, height: 144 }],
    ["no monitor: a stored position is not clamped", { area: null, stored: '{"x":5000,"y":-300}' }, { x: 5000, y: -300, width: 330, height: 144 }],
    ["an unreadable stored value falls back to the corner", { stored: "{not json" }, { x: 1566, y: 872, width: 330, height: 144 }],
    ["a stored value without numbers falls back to the corner", { stored: '{"x":"10","y":20}' }, { x: 1566, y: 872, width: 330, height: 144 }],
  ])("%s", async (_, options, expected) => {
    setup(options);
    await mountPlaced();
    expect(orb()).toMatchObject(expected);
  });

  it("rounds a fractional content height up, so the last row is never cut", async () => {
    setup();
    layout.extraHeight = 0.4;
    await mountPlaced();
    expect(orb()).toMatchObject({ y: 1040 - 145 - 24, height: 145 });
  });

  it("gives content taller than the work area the area's height, at its top", async () => {
    setup({ area: { x: 0, y: 50, width: 1920, height: 100 } });
    layout.extraHeight = 400;
    await mountPlaced();
    expect(orb()).toMatchObject({ y: 50, height: 100 });
  });

  it("leaves the window without a region, extends the frame and clears both backgrounds, once, before placing", async () => {
    setup();
    await mountPlaced();
    await relayout();
    expect(calls("set_window_hud_clip").map((c) => c.args)).toEqual([{ regions: [] }]);
    expect(calls("set_window_hud_frame").map((c) => c.args)).toEqual([{ extend: true }]);
    expect(calls("shell:window.set_background_color").map((c) => c.args.color)).toEqual([null]);
    expect(calls("shell:webview.set_background_color").map((c) => c.args.color)).toEqual([[0, 0, 0, 0]]);
    expect(calls("set_window_orb_clip")).toEqual([]);
    expect(calls("set_window_vibrancy")).toEqual([]);
    const order = shell.calls.map((c) => c.cmd);
    expect(order.indexOf("set_window_hud_frame")).toBeLessThan(order.indexOf("shell:window.setSize"));
  });

  it("ignores failures of the looks and of the scale query (counted as 1)", async () => {
    setup({ area: { x: 0, y: 0, width: 1920, height: 1040 } });
    for (const cmd of [
      "set_window_hud_clip",
      "set_window_hud_frame",
      "shell:window.set_background_color",
      "shell:webview.set_background_color",
      "shell:window.scale_factor",
    ])
      shell.failing.add(cmd);
    await mountPlaced();
    expect(orb()).toMatchObject({ x: 1566, y: 872, width: 330, height: 144 });
  });

  it.each([
    ["the monitor query of the placement", "shell:window.current_monitor"],
    ["the size query of the placement's fit, with the content grown meanwhile", "shell:window.inner_size"],
  ])("writes and shows nothing when unmounted while %s is unanswered", async (_, held) => {
    setup();
    const fake = shell.bridge;
    let answer = () => {};
    const asked = new Promise<void>((heard) => {
      setBridge({
        invoke: async <T,>(cmd: string, args?: Record<string, unknown>) => {
          if (cmd === held) {
            heard();
            await new Promise<void>((r) => (answer = r));
          }
          return (await fake.invoke(cmd, args)) as T;
        },
        listen: fake.listen,
      });
    });
    const view = render(<OrbWindowApp />);
    await asked;
    view.unmount();
    layout.extraHeight = 68;
    const mark = shell.calls.length;
    answer();
    for (let i = 0; i < 4; i += 1) await new Promise((r) => setTimeout(r, 0));
    expect(shell.calls.slice(mark).map((c) => c.cmd)).toEqual([held]);
    expect(orb().visible).toBe(false);
  });

  it("stays hidden when placing the window fails", async () => {
    setup();
    shell.failing.add("shell:window.setPosition");
    render(<OrbWindowApp />);
    await settle();
    await waitFor(() => expect(calls("shell:window.setPosition")).toHaveLength(1));
    await settle();
    expect(orb().visible).toBe(false);
  });
});

describe("the fit", () => {
  const controlsOnScreen = () => orb().y! + stageHeight() + 8;

  it("counts the root's padding and border in the content's height", async () => {
    setup();
    await mountPlaced();
    Object.assign(document.querySelector<HTMLElement>(".orb-mode")!.style, { padding: "3px 0 2px", borderBottom: "1.5px solid red" });
    await relayout();
    expect(orb().height).toBe(144 + 7);
  });

  it("keeps the controls row where it was when the bubble comes and goes", async () => {
    setup();
    await mountPlaced();
    const row = controlsOnScreen();
    expect(row).toBe(872 + 104);
    await publish(orbState({ bubble: bubble() }));
    await relayout();
    expect(orb()).toMatchObject({ y: 872 - 68, height: 144 + 68 });
    expect(controlsOnScreen()).toBe(row);
    await publish(orbState());
    await relayout();
    expect(orb()).toMatchObject({ y: 872, height: 144 });
    expect(controlsOnScreen()).toBe(row);
  });

  it("writes the size and the position only on changes of 1 px or more", async () => {
    setup({ area: { x: 0, y: 0, width: 3840, height: 2080 }, scale: 2 });
    await mountPlaced();
    const writes = () => calls("shell:window.setSize").length + calls("shell:window.setPosition").length;
    const before = writes();
    await relayout();
    expect(writes()).toBe(before);
    // Half a logical pixel off in each direction (the shell reports physical pixels): nothing is written.
    Object.assign(orb(), { height: 144.5, y: 872.25 });
    await relayout();
    expect(writes()).toBe(before);
    Object.assign(orb(), { height: 146 });
    await relayout();
    expect(calls("shell:window.setSize").at(-1)!.args).toMatchObject({ width: 330, height: 144 });
  });

  it.each([
    [
      "near the top of the work area the menu gets the room above the controls",
      { area: { x: 0, y: 30, width: 1920, height: 1010 }, stored: '{"x":100,"y":40}' },
      "114px",
    ],
    ["lower down it gets the room up to the area's top", { area: { x: 0, y: 30, width: 1920, height: 1010 } }, `${872 + 104 - 30}px`],
    ["without a work area it gets 260", { area: null }, "260px"],
  ])("%s", async (_, options, room) => {
    setup(options);
    await mountPlaced();
    await publish(orbState());
    fireEvent.click(screen.getByRole("button", { name: "Type" }));
    fireEvent.click(screen.getByRole("button", { name: "Show tools" }));
    await relayout();
    const root = document.querySelector<HTMLElement>(".orb-mode")!;
    expect(root.style.getPropertyValue("--orb-menu-room")).toBe(room);
    expect(root.style.getPropertyValue("--orb-menu-left")).toBe("12px");
  });

  it("runs fits one at a time, adds nothing for a trigger while one waits, and runs none after unmount", async () => {
    setup();
    // Every shell answer takes a turn of the event loop, so overlapping fits would interleave their reads.
    const fake = shell.bridge;
    const slow: Bridge = {
      invoke: async <T,>(cmd: string, args?: Record<string, unknown>) => {
        await new Promise((r) => setTimeout(r, 1));
        return (await fake.invoke(cmd, args)) as T;
      },
      listen: fake.listen,
    };
    setBridge(slow);
    const view = render(<OrbWindowApp />);
    await waitFor(() => expect(orb().visible).toBe(true));
    const readsBefore = calls("shell:window.outer_position").length;
    const trace: string[] = [];
    const mark = shell.calls.length;
    await act(async () => {
      for (let i = 0; i < 5; i += 1) for (const o of observers) if (o.on) o.cb();
    });
    await waitFor(() => expect(calls("shell:window.outer_position").length).toBe(readsBefore + 1));
    for (let i = 0; i < 6; i += 1) await act(async () => new Promise((r) => setTimeout(r, 5)));
    expect(calls("shell:window.outer_position").length).toBe(readsBefore + 1);
    for (const c of shell.calls.slice(mark))
      if (["shell:window.current_monitor", "shell:window.outer_position", "shell:window.inner_size"].includes(c.cmd)) trace.push(c.cmd);
    expect(trace).toEqual(["shell:window.current_monitor", "shell:window.outer_position", "shell:window.inner_size"]);
    view.unmount();
    const after = shell.calls.length;
    for (const o of observers) o.cb();
    shell.deliver("shell:window-scale-changed", { label: "orb", scaleFactor: 2, size: { width: 330, height: 144 } });
    for (let i = 0; i < 4; i += 1) await new Promise((r) => setTimeout(r, 5));
    expect(shell.calls.length).toBe(after);
  });

  it("fits again on a scale-changed notification of its own window only", async () => {
    setup();
    await mountPlaced();
    const reads = () => calls("shell:window.outer_position").length;
    const before = reads();
    await act(async () => shell.deliver("shell:window-scale-changed", { label: "main", scaleFactor: 2, size: { width: 1, height: 1 } }));
    await settle();
    expect(reads()).toBe(before);
    await act(async () => shell.deliver("shell:window-scale-changed", { label: "orb", scaleFactor: 2, size: { width: 330, height: 144 } }));
    await settle();
    expect(reads()).toBe(before + 1);
  });
});

// jsdom has no PointerEvent; a mouse event of the pointer's type carries the same fields.
function pointer(target: EventTarget, type: string, init: MouseEventInit = {}) {
  act(() => void target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...init })));
}

describe("drag and click", () => {
  async function pressOn(el: Element, move: [number, number] | null) {
    pointer(el, "pointerdown", { screenX: 100, screenY: 200 });
    if (move) pointer(window, "pointermove", { screenX: 100 + move[0], screenY: 200 + move[1] });
    pointer(window, "pointerup", { screenX: 100, screenY: 200 });
    await settle();
  }

  it.each([
    ["no move", null, false],
    ["3 px", [3, 0], false],
    ["4 px", [4, 0], true],
    ["3 px across and 3 down (4.2 px)", [3, 3], true],
  ] as const)("a press on the orb that moves %s", async (_, move, drags) => {
    setup();
    await mountPlaced();
    await pressOn(screen.getByTestId("lens"), move as [number, number] | null);
    expect(calls("shell:window.startDragging")).toHaveLength(drags ? 1 : 0);
    expect(commands().filter((c) => c.type === "open")).toEqual(drags ? [] : [{ type: "open" }]);
  });

  it("a press on the bubble never drags and its click opens the chat with the bubble", async () => {
    setup();
    await mountPlaced();
    await publish(orbState({ bubble: bubble({ working: false }) }));
    // Named by what it shows (a voice command says the words on it), described by what it does.
    const b = screen.getByRole("button", { name: "Plan the trip Answer ready · click to open", description: "Open in Corvantis" });
    pointer(b, "pointerdown", { screenX: 100, screenY: 200 });
    pointer(window, "pointermove", { screenX: 140, screenY: 200 });
    pointer(window, "pointerup");
    fireEvent.click(b);
    await settle();
    expect(calls("shell:window.startDragging")).toEqual([]);
    expect(commands().filter((c) => c.type === "open")).toEqual([{ type: "open", bubble: true }]);
  });

  it("a press outside the orb column neither opens nor drags when released in place", async () => {
    setup();
    await mountPlaced();
    await pressOn(document.querySelector(".orb-mode__controls")!, null);
    expect(commands().filter((c) => c.type === "open")).toEqual([]);
  });
});

describe("keys, focus and the composer", () => {
  async function composer(state: OrbState) {
    setup();
    await mountPlaced();
    await publish(state);
    fireEvent.click(screen.getByRole("button", { name: "Type" }));
    return screen.getByRole("textbox") as HTMLTextAreaElement;
  }
  const sends = () => commands().filter((c) => c.type === "send");

  it.each([
    ["busy", orbState({ busy: true }), "hello"],
    ["signed out", orbState({ signedIn: false }), "hello"],
    ["blank", orbState(), "   \n "],
  ])("Enter while %s sends nothing and keeps the draft", async (_, state, text) => {
    const box = await composer(orbState());
    await publish(state);
    fireEvent.change(box, { target: { value: text } });
    fireEvent.keyDown(box, { key: "Enter" });
    await settle();
    expect(sends()).toEqual([]);
    expect((screen.getByRole("textbox") as HTMLTextAreaElement).value).toBe(text);
  });

  it("Enter sends the trimmed draft and returns to the pill; Shift+Enter and a composition do not send", async () => {
    const box = await composer(orbState());
    fireEvent.change(box, { target: { value: "  plan a trip  " } });
    expect(fireEvent.keyDown(box, { key: "Enter", shiftKey: true })).toBe(true);
    fireEvent.keyDown(box, { key: "Enter", isComposing: true });
    await settle();
    expect(sends()).toEqual([]);
    expect(fireEvent.keyDown(box, { key: "Enter" })).toBe(false);
    await settle();
    expect(sends()).toEqual([{ type: "send", text: "plan a trip" }]);
    expect(screen.queryByRole("textbox")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Type" }));
    expect((screen.getByRole("textbox") as HTMLTextAreaElement).value).toBe("");
  });

  it("Escape closes only the open menu, then leaves the composer with the draft kept", async () => {
    const box = await composer(orbState());
    fireEvent.change(box, { target: { value: "draft" } });
    fireEvent.click(screen.getByRole("button", { name: "Show tools" }));
    expect(screen.getByRole("menu")).toBeInTheDocument();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(document.querySelector(".orb-mode__menu--closing")).not.toBeNull();
    expect(screen.getByRole("textbox")).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    fireEvent.keyDown(window, { key: "Escape", isComposing: true });
    expect(screen.getByRole("textbox")).toBeInTheDocument();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("textbox")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Type" }));
    expect((screen.getByRole("textbox") as HTMLTextAreaElement).value).toBe("draft");
  });

  it("losing focus with an empty draft returns to the pill and closes the menu at once; with a draft nothing changes", async () => {
    const box = await composer(orbState());
    fireEvent.change(box, { target: { value: "keep me" } });
    fireEvent.click(screen.getByRole("button", { name: "Show tools" }));
    await act(async () => shell.deliver("shell:window-focus-changed", { label: "orb", focused: false }));
    expect(screen.getByRole("textbox")).toBeInTheDocument();
    expect(screen.getByRole("menu")).toBeInTheDocument();
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "  " } });
    await act(async () => shell.deliver("shell:window-focus-changed", { label: "orb", focused: false }));
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("a tools menu item sends its tool; the plus button is disabled without tools", async () => {
    await composer(orbState());
    fireEvent.click(screen.getByRole("button", { name: "Show tools" }));
    fireEvent.click(screen.getByRole("menuitemcheckbox", { name: /travel|trip/i }));
    await settle();
    expect(commands().filter((c) => c.type === "tool")).toEqual([{ type: "tool", id: "travel" }]);
    await publish({ ...orbState(), tools: undefined } as unknown as OrbState);
    expect(screen.getByRole("button", { name: "Show tools" })).toBeDisabled();
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("state, motion and what the orb sends", () => {
  it("sends ready only once the state listener is registered", async () => {
    setup();
    const first = orbState({ bubble: bubble({ title: "Answered at once" }) });
    const fake = shell.bridge;
    setBridge({
      invoke: async (cmd, args) => {
        const answer = await fake.invoke(cmd, args);
        // The main window answers "ready" with the state straight away.
        if (cmd === "shell:event.emit" && (args?.payload as OrbCommand)?.type === "ready") shell.deliver("orb:state", first, "main");
        return answer as never;
      },
      listen: fake.listen,
    });
    render(<OrbWindowApp />);
    expect(await screen.findByText("Answered at once")).toBeInTheDocument();
    expect(commands()[0]).toEqual({ type: "ready" });
  });

  it.each([
    ["no state", null, 0],
    ["idle", "idle", 0],
    ["listening", "listening", 0.35],
    ["processing", "processing", 0.35],
    ["speaking", "speaking", 0.8],
  ] as const)("motion with %s", async (_, voice, motion) => {
    setup();
    await mountPlaced();
    if (voice) await publish(orbState({ voiceState: voice }));
    expect(motionSeen.holder?.current).toBe(motion);
  });

  it("before the first state talk and type open the main window and no bubble shows", async () => {
    setup();
    await mountPlaced();
    fireEvent.click(screen.getByRole("button", { name: "Talk" }));
    fireEvent.click(screen.getByRole("button", { name: "Type" }));
    await settle();
    expect(commands().slice(1)).toEqual([{ type: "open" }, { type: "open" }]);
    expect(document.querySelector(".orb-mode__bubble")).toBeNull();
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("talk starts voice when signed in; stop shows while voice runs", async () => {
    setup();
    await mountPlaced();
    await publish(orbState());
    fireEvent.click(screen.getByRole("button", { name: "Talk" }));
    await publish(orbState({ voiceState: "listening" }));
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    await settle();
    expect(commands().slice(1)).toEqual([
      { type: "voice", on: true },
      { type: "voice", on: false },
    ]);
  });

  it("stores the position 400 ms after the last moved notification, rounded", async () => {
    setup({ area: { x: 0, y: 0, width: 3840, height: 2080 }, scale: 2 });
    await mountPlaced();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    localStorage.removeItem(ORB_POSITION_KEY);
    Object.assign(orb(), { x: 700.4, y: 300.6 });
    shell.deliver("shell:window-moved", { label: "orb", x: 700.4, y: 300.6 });
    await vi.advanceTimersByTimeAsync(399);
    shell.deliver("shell:window-moved", { label: "orb", x: 700.4, y: 300.6 });
    await vi.advanceTimersByTimeAsync(399);
    expect(localStorage.getItem(ORB_POSITION_KEY)).toBeNull();
    shell.deliver("shell:window-moved", { label: "main", x: 1, y: 1 });
    await vi.advanceTimersByTimeAsync(1);
    expect(JSON.parse(localStorage.getItem(ORB_POSITION_KEY)!)).toEqual({ x: 700, y: 301 });
  });
});
