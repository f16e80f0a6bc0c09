import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { en } from "../../i18n/tables";
import { HoverTip, hoverTipPlacement } from "../../look/HoverTip";
import { fakeTurnDriver } from "../../test/fakeTurnDriver";
import { ALL_TOOLS_OFF, type ToolSwitches } from "../../conversation/turn/composerCore";
import { AgentSettingsPopover, cardPlacement, popoverPlacement } from "./AgentSettingsPopover";
import { ComposerToolsMenu, toolsMenuRows, type ToolsMenuProps } from "./ComposerToolsMenu";
import { iconMarkup, InlineSvgIcon } from "./InlineSvgIcon";
import { MetalRingButton } from "./MetalRingButton";
import { markReducedMotion, MOTION_ATTRIBUTE } from "../../look/wallpaper/reducedMotion";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("mode switches", () => {
  const on = (f: ReturnType<typeof fakeTurnDriver>) => (Object.keys(ALL_TOOLS_OFF) as (keyof ToolSwitches)[]).filter((k) => f.driver.getState().tools[k]);

  it("keeps web search and reasoning apart, and a task turn alone", () => {
    const f = fakeTurnDriver();
    const m = f.driver.modes;
    m.toggleWebSearch();
    m.toggleReasoning();
    expect(on(f)).toEqual(["reasoning"]);
    m.toggleWebSearch();
    expect(on(f)).toEqual(["web"]);
    m.toggleImageMode();
    m.togglePanelMode("social");
    m.togglePanelMode("map");
    expect(f.driver.modes.getState().panels).toEqual({ social: true, trip: false, map: false });
    m.toggleTaskMode();
    expect(on(f)).toEqual(["web", "task"]);
    expect(f.driver.modes.getState().panels).toEqual({ social: false, trip: false, map: false });
    m.toggleImageMode();
    expect(on(f)).toEqual(["web", "image"]);
  });

  it("turns a mode off from its chip, its panel with it, and leaves an off mode alone", () => {
    const f = fakeTurnDriver();
    f.driver.modes.togglePanelMode("travel");
    expect(f.driver.modes.getState().panels.trip).toBe(true);
    f.driver.modes.turnOff("travel");
    f.driver.modes.turnOff("map");
    expect([on(f), f.driver.modes.getState().panels.trip]).toEqual([[], false]);
  });
});

describe("the tools menu's rows", () => {
  const base: ToolsMenuProps = { t: en, tools: { ...ALL_TOOLS_OFF }, loading: false, accessToken: "tok", onWeb: () => {} };
  const every: ToolsMenuProps = {
    ...base,
    widen: { label: "Wider", onSelect: () => {} },
    imageEnabled: true,
    onImage: () => {},
    taskEnabled: true,
    onTask: () => {},
    onPanel: () => {},
    panelOffered: () => true,
    onRecord: () => {},
    onAttachFile: () => {},
    onAttachVideo: () => {},
    onAttachTranscription: () => {},
    desktop: { agentOn: false, onAgent: () => {}, onReasoning: () => {}, voiceOn: false, onVoice: () => {} },
  };
  const ids = (p: ToolsMenuProps) => toolsMenuRows(p).map((r) => r.id);
  const row = (p: ToolsMenuProps, id: string) => toolsMenuRows(p).find((r) => r.id === id)!;

  it("come in their order, each only with its handler and its mode offered", () => {
    expect(ids(every)).toEqual([
      "widen",
      "web",
      "image",
      "social",
      "trip",
      "task",
      "map",
      "record",
      "attach",
      "attach-video",
      "attach-transcription",
      "agent",
      "reasoning",
      "voice",
    ]);
    expect(ids(base)).toEqual(["web"]);
    expect(ids({ ...every, imageEnabled: false, panelOffered: (tool) => tool === "social", desktop: { ...every.desktop!, onAgent: undefined } })).toEqual([
      "widen",
      "web",
      "social",
      "task",
      "record",
      "attach",
      "attach-video",
      "attach-transcription",
      "reasoning",
      "voice",
    ]);
  });

  it("wait while the screen loads, but a running recording can be stopped", () => {
    const loading = toolsMenuRows({ ...every, loading: true });
    expect(loading.every((r) => r.disabled)).toBe(true);
    expect(row({ ...every, loading: true, recording: true }, "record")).toMatchObject({ disabled: false, checked: true, label: "Stop recording" });
  });

  it("show the excluded one of web and reasoning as not allowed, and the agent row disabled while signed out", () => {
    const reasoning = { ...every, tools: { ...ALL_TOOLS_OFF, reasoning: true } };
    expect([row(reasoning, "web").notAllowed, row(reasoning, "web").tip, row(reasoning, "reasoning").notAllowed]).toEqual([
      true,
      "Disable Reasoning to use Web",
      false,
    ]);
    const web = { ...every, tools: { ...ALL_TOOLS_OFF, web: true } };
    expect([row(web, "reasoning").notAllowed, row(web, "web").checked]).toEqual([true, true]);
    expect(row({ ...every, accessToken: null }, "agent")).toMatchObject({ disabled: true, notAllowed: true });
  });

  it("tip the task row with its title, else its label, else a word, and a side panel's row with its own texts", () => {
    expect(row({ ...every, taskTitle: "Do it later" }, "task").tip).toBe("Do it later");
    expect(row(every, "task").tip).toBe("Task");
    expect(["social", "trip", "map"].map((id) => [row(every, id).label, row(every, id).tip])).toEqual([
      ["Social", "Draft a post for social media"],
      ["Travel", "Search flights and plan a trip"],
      ["Map", "Find places and routes on a map"],
    ]);
  });
});

describe("the tools menu's placement", () => {
  const props: ToolsMenuProps = { t: en, tools: { ...ALL_TOOLS_OFF }, loading: false, accessToken: "tok", onWeb: () => {} };
  const anchors: HTMLElement[] = [];
  afterEach(() => anchors.splice(0).forEach((a) => a.remove()));
  const anchorAt = (left: number, top: number) => {
    const anchor = document.createElement("button");
    document.body.append(anchor);
    anchors.push(anchor);
    anchor.getBoundingClientRect = () => ({ left, top, right: left + 28, bottom: top + 28, width: 28, height: 28, x: left, y: top, toJSON: () => ({}) });
    return anchor;
  };

  it("draws an inline menu where it stands, even with an anchor, and leaves Escape to the page", () => {
    const onClose = vi.fn();
    render(<ComposerToolsMenu {...props} placement="inline" anchor={anchorAt(40, 500)} onClose={onClose} />);
    const menu = screen.getByRole("menu");
    expect([menu.style.position, menu.classList.contains("composer-tools-menu--floating")]).toEqual(["", false]);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
  });

  it("floats a floating menu 8 px above its anchor's top at its left edge, and closes it on Escape", () => {
    vi.stubGlobal("innerHeight", 700);
    const onClose = vi.fn();
    render(<ComposerToolsMenu {...props} placement="floating" anchor={anchorAt(40, 500)} onClose={onClose} />);
    const menu = screen.getByRole("menu");
    expect([menu.style.position, menu.style.left, menu.style.bottom, menu.style.visibility]).toEqual(["fixed", "40px", "208px", ""]);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("hover tips", () => {
  const view = { width: 800, height: 600 };
  it("go centred 8 px above their control, below it at the window's top, and 8 px inside the window", () => {
    expect(hoverTipPlacement({ left: 100, top: 300, width: 40, height: 20 }, { width: 60, height: 24 }, view)).toEqual({ left: 90, top: 268 });
    expect(hoverTipPlacement({ left: 100, top: 10, width: 40, height: 20 }, { width: 60, height: 24 }, view)).toEqual({ left: 90, top: 38 });
    expect(hoverTipPlacement({ left: 780, top: 300, width: 20, height: 20 }, { width: 100, height: 24 }, view).left).toBe(692);
    expect(hoverTipPlacement({ left: 0, top: 300, width: 20, height: 20 }, { width: 100, height: 24 }, view).left).toBe(8);
  });

  it("show after 420 ms of hover or focus, describe their control while shown, and go on leave or scroll", () => {
    vi.useFakeTimers();
    render(
      <HoverTip label="  Search the web  ">
        <button type="button">Web</button>
      </HoverTip>,
    );
    const button = screen.getByRole("button", { name: "Web" });
    fireEvent.pointerEnter(button.parentElement!);
    act(() => vi.advanceTimersByTime(419));
    expect(screen.queryByRole("tooltip")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    const tip = screen.getByRole("tooltip");
    expect([tip.textContent, tip.className, button.getAttribute("aria-describedby")]).toEqual(["Search the web", "desktop-hover-tip", tip.id]);
    fireEvent.pointerLeave(button.parentElement!);
    expect([screen.queryByRole("tooltip"), button.getAttribute("aria-describedby")]).toEqual([null, null]);
    fireEvent.focus(button);
    act(() => vi.advanceTimersByTime(420));
    expect(screen.getByRole("tooltip")).toBeInTheDocument();
    act(() => void window.dispatchEvent(new Event("scroll")));
    expect(screen.queryByRole("tooltip")).toBeNull();
  });

  it("show nothing for a blank label", () => {
    vi.useFakeTimers();
    render(
      <HoverTip label="   ">
        <button type="button">Map</button>
      </HoverTip>,
    );
    fireEvent.pointerEnter(screen.getByRole("button").parentElement!);
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.queryByRole("tooltip")).toBeNull();
  });
});

describe("the settings popover's placement", () => {
  const view = { width: 1000, height: 700 };
  it("sits 8 px above its anchor, 12 px from the window's edges", () => {
    expect(popoverPlacement({ left: 300, top: 600, width: 30, height: 28 }, view)).toEqual({ left: 300, bottom: 108, width: 244 });
    expect(popoverPlacement({ left: 900, top: 600, width: 30, height: 28 }, view).left).toBe(1000 - 244 - 12);
    expect(popoverPlacement({ left: 2, top: 600, width: 30, height: 28 }, view).left).toBe(12);
  });

  it("stays 12 px below the window's top and inside its right edge, over its anchor when it must", () => {
    const high = popoverPlacement({ left: 300, top: 100, width: 30, height: 28 }, view, 250);
    expect([high.bottom, view.height - high.bottom - 250]).toEqual([438, 12]);
    expect(popoverPlacement({ left: 300, top: 600, width: 30, height: 28 }, view, 250).bottom).toBe(108);
    const narrow = popoverPlacement({ left: 150, top: 600, width: 30, height: 28 }, { width: 200, height: 700 });
    expect([narrow.left, narrow.left + narrow.width]).toEqual([12, 188]);
  });

  it("puts the tier card on the asked side, level with its button, inside the window", () => {
    const pop = { left: 300, top: 400, width: 244, height: 250 };
    const button = { left: 320, top: 600, width: 60, height: 24 };
    expect(cardPlacement(pop, button, { width: 200, height: 120 }, "right", view)).toEqual({ left: 552, top: 568 });
    expect(cardPlacement(pop, button, { width: 200, height: 80 }, "left", view)).toEqual({ left: 92, top: 600 });
    expect(cardPlacement({ ...pop, left: 700 }, button, { width: 200, height: 80 }, "right", view).left).toBe(788);
  });
});

describe("icons", () => {
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" onload="alert(1)">' +
    "<script>alert(2)</script>" +
    '<path d="M1 1" fill="none" stroke="#123456" stroke-width="2"/>' +
    '<path d="M2 2" fill="#ff0000" fill-opacity="0.5"/>' +
    '<use href="https://example.test/x.svg#a"/><use href="#b"/>' +
    "</svg>";

  it("keep fill none, take the current colour for other fills and strokes, and lose scripts and outside links", () => {
    const doc = new DOMParser().parseFromString(iconMarkup(svg), "image/svg+xml");
    const paths = [...doc.querySelectorAll("path")].map((p) => [
      p.getAttribute("fill"),
      p.getAttribute("stroke"),
      p.getAttribute("stroke-width"),
      p.getAttribute("fill-opacity"),
    ]);
    expect(paths).toEqual([
      ["none", "currentColor", "2", null],
      ["currentColor", null, null, "0.5"],
    ]);
    expect([doc.querySelector("script"), doc.documentElement.getAttribute("onload")]).toEqual([null, null]);
    expect([...doc.querySelectorAll("use")].map((u) => u.getAttribute("href"))).toEqual([null, "#b"]);
    expect([iconMarkup("<html><body>no</body></html>"), iconMarkup("not markup")]).toEqual(["", ""]);
  });

  it.each([
    ["a set that turns a link into a script", '<a href="#x"><set attributeName="href" to="javascript:alert(1)"/><path d="M0 0"/></a>'],
    ["an animate on a link", '<a href="#x"><animate attributeName="href" values="javascript:alert(1)"/><path d="M0 0"/></a>'],
    ["moving and turning animations", '<path d="M0 0"><animateMotion path="M0 0 L9 9"/><animateTransform attributeName="transform" type="rotate"/></path>'],
    ["a style that fetches", '<path d="M0 0" style="fill: url(https://example.test/p.svg#g)"/>'],
    ["a style that spells url with an escape", '<path d="M0 0" style="fill: u\\72l(https://example.test/p.svg#g)"/>'],
    ["a filter from outside", '<path d="M0 0" filter="url(https://example.test/f.svg#f)"/>'],
  ])("lose %s", (_, inner) => {
    const cleaned = iconMarkup(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">${inner}</svg>`);
    expect(cleaned).toContain("<path");
    expect(cleaned).not.toMatch(/javascript|example\.test|<set|<animate|style=/i);
  });

  // The cleaned markup is read again by the page's HTML parser, which reads comments, processing
  // instructions and some element names differently from XML.
  it.each([
    ["a comment that HTML closes early", "<!--><img src=x onerror=alert(1)>-->"],
    ["a processing instruction", "<?x ><img src=x onerror=alert(1)>?>"],
    ["a character-data section", "<![CDATA[><img src=x onerror=alert(1)>]]>"],
    ["an HTML element", '<img xmlns="http://www.w3.org/1999/xhtml" src="x"/>'],
    ["an SVG element HTML breaks out of", '<img src="x"/><p><iframe/></p>'],
    ["an unknown element", '<x:frame xmlns:x="urn:x" src="x"/>'],
  ])("let no markup through %s once the page reads it as HTML", (_, inner) => {
    const host = document.createElement("div");
    host.innerHTML = iconMarkup(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M0 0"/>${inner}</svg>`);
    const names = [...host.querySelectorAll("*")].map((el) => el.localName);
    expect(names).toEqual(["svg", "path"]);
  });

  it("keep what stays inside the icon: a local gradient reference and a plain style", () => {
    const doc = new DOMParser().parseFromString(
      iconMarkup('<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0" mask="url(#m)" style="opacity: 0.5"/></svg>'),
      "image/svg+xml",
    );
    const path = doc.querySelector("path")!;
    expect([path.getAttribute("mask"), path.getAttribute("style")]).toEqual(["url(#m)", "opacity: 0.5"]);
  });

  it("fetch the file once shown and show nothing when it cannot be fetched", async () => {
    const fetchMock = vi.fn(async (url: string) => (url === "/ok.svg" ? new Response(svg) : new Response("", { status: 404 })));
    vi.stubGlobal("fetch", fetchMock);
    const { container, rerender } = render(<InlineSvgIcon src="/ok.svg" size={12} color="#000000" />);
    await waitFor(() => expect(container.querySelector(".inline-svg-icon svg")).not.toBeNull());
    rerender(<InlineSvgIcon src="/gone.svg" size={12} color="#000000" />);
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(container.querySelector(".inline-svg-icon")).toBeNull());
  });

  it("show the built-in arrow in a metal-ring button whose icon file is blank", () => {
    const fetchMock = vi.fn();
    vi.stubGlobal("fetch", fetchMock);
    const { container } = render(<MetalRingButton iconSvg="   " aria-label="Send" />);
    expect(container.querySelector(".metal-ring-icon polygon")).not.toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

// The metal's shader mount as the library makes it, reduced to what the button asks of it. Only the first
// of two imports of the library that overlap gets this stand-in, so each test shows one button at a time.
const mounts = vi.hoisted(() => [] as { speeds: number[]; disposed: boolean }[]);
vi.mock("@paper-design/shaders", () => ({
  defaultObjectSizing: { fit: "contain", rotation: 0, originX: 0.5, originY: 0.5, worldWidth: 0, worldHeight: 0 },
  ShaderFitOptions: { contain: 1 },
  LiquidMetalShapes: { circle: 1 },
  liquidMetalFragmentShader: "",
  getShaderColorFromString: () => [0, 0, 0, 0],
  ShaderMount: class {
    record = { speeds: [] as number[], disposed: false };
    constructor(_box: HTMLElement, _shader: string, _uniforms: unknown, _attributes: unknown, speed: number) {
      this.record.speeds.push(speed);
      mounts.push(this.record);
    }
    setSpeed(speed: number) {
      this.record.speeds.push(speed);
    }
    dispose() {
      this.record.disposed = true;
    }
  },
}));

// What the shell says of the web view's drawing: on a GPU unless a test says otherwise.
const graphics = vi.hoisted(() => ({ software: false }));
vi.mock("../../shell/graphics", () => ({ drawsInSoftware: () => Promise.resolve(graphics.software) }));

describe("the composer's send button", () => {
  afterEach(() => {
    document.body.classList.remove("window-unfocused");
    mounts.length = 0;
    graphics.software = false;
    document.documentElement.removeAttribute(MOTION_ATTRIBUTE);
  });

  it("moves its metal only while the window has the focus and motion is not reduced", async () => {
    let reduced = false;
    const onMedia = new Set<() => void>();
    vi.stubGlobal("WebGL2RenderingContext", function WebGL2RenderingContext() {});
    vi.stubGlobal("matchMedia", () => ({
      get matches() {
        return reduced;
      },
      addEventListener: (_: string, l: () => void) => onMedia.add(l),
      removeEventListener: (_: string, l: () => void) => onMedia.delete(l),
    }));
    const { unmount } = render(<MetalRingButton aria-label="Send" />);
    await waitFor(() => expect(mounts).toHaveLength(1));
    const speed = () => mounts[0].speeds.at(-1);
    expect(speed()).toBe(1);
    const steps: [string, () => void, number][] = [
      ["window loses the focus", () => document.body.classList.add("window-unfocused"), 0],
      ["focus back", () => document.body.classList.remove("window-unfocused"), 1],
      ["reduced motion asked for", () => ((reduced = true), onMedia.forEach((l) => l())), 0],
      ["focus lost under reduced motion", () => document.body.classList.add("window-unfocused"), 0],
      ["focus back, motion still reduced", () => document.body.classList.remove("window-unfocused"), 0],
      ["reduced motion no longer asked for", () => ((reduced = false), onMedia.forEach((l) => l())), 1],
    ];
    for (const [what, step, expected] of steps) {
      await act(async () => step());
      await waitFor(() => expect([what, speed()]).toEqual([what, expected]));
    }
    unmount();
    expect(mounts[0].disposed).toBe(true);
  });

  it("takes a change made while the library still loads, and lets go of a metal that came after it was gone", async () => {
    vi.stubGlobal("WebGL2RenderingContext", function WebGL2RenderingContext() {});
    const first = render(<MetalRingButton aria-label="Send" />);
    document.body.classList.add("window-unfocused");
    await waitFor(() => expect(mounts).toHaveLength(1));
    // Made moving, as asked when the button was shown, then stopped by the change.
    expect(mounts[0].speeds).toEqual([1, 0]);
    first.unmount();
    document.body.classList.remove("window-unfocused");
    render(<MetalRingButton aria-label="Send" />).unmount();
    await waitFor(() => expect(mounts).toHaveLength(2));
    expect(mounts[1].disposed).toBe(true);
  });

  it("starts its metal still when the window lacks the focus as it is shown", async () => {
    vi.stubGlobal("WebGL2RenderingContext", function WebGL2RenderingContext() {});
    document.body.classList.add("window-unfocused");
    render(<MetalRingButton aria-label="Send" />);
    await waitFor(() => expect(mounts).toHaveLength(1));
    expect(mounts[0].speeds.at(-1)).toBe(0);
  });

  it("keeps its metal still, focus or not, where the web view draws without a GPU", async () => {
    vi.stubGlobal("WebGL2RenderingContext", function WebGL2RenderingContext() {});
    graphics.software = true;
    // As the page does at its start.
    markReducedMotion();
    const { unmount } = render(<MetalRingButton aria-label="Send" />);
    await waitFor(() => expect(mounts).toHaveLength(1));
    const speed = () => mounts[0].speeds.at(-1);
    await waitFor(() => expect(speed()).toBe(0));
    for (const [what, step] of [
      ["window loses the focus", () => document.body.classList.add("window-unfocused")],
      ["focus back", () => document.body.classList.remove("window-unfocused")],
    ] as const) {
      await act(async () => step());
      expect([what, speed()]).toEqual([what, 0]);
    }
    unmount();
    expect(mounts[0].disposed).toBe(true);
  });

  it.each([
    ["neither", false, false, "opacity 0.2s ease, transform 0.1s ease"],
    ["the desktop's reduced motion", true, false, "none"],
    ["a web view drawing without a GPU", false, true, "none"],
  ])("fades and shrinks unless the page moves as under reduced motion: %s", async (_, reduce, software, transition) => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: reduce && query.includes("reduce"), addEventListener() {}, removeEventListener() {} }));
    graphics.software = software;
    markReducedMotion();
    render(<MetalRingButton aria-label="Send" />);
    await waitFor(() => expect(screen.getByRole("button", { name: "Send" }).style.transition).toBe(transition));
  });

  it("neither shrinks nor calls when disabled", () => {
    const onClick = vi.fn();
    render(<MetalRingButton aria-label="Send" disabled onClick={onClick} />);
    const button = screen.getByRole("button", { name: "Send" });
    fireEvent.pointerDown(button);
    fireEvent.click(button);
    expect([button.style.transform, button.style.opacity, button.style.cursor, onClick.mock.calls.length]).toEqual(["scale(1)", "0.5", "not-allowed", 0]);
  });
});

describe("the settings popover", () => {
  function renderPopover(over: Partial<Parameters<typeof AgentSettingsPopover>[0]> = {}) {
    const calls: string[] = [];
    const props = {
      open: true,
      anchor: null,
      t: en,
      agentOn: false,
      agentDisabled: false,
      profile: "dorla" as const,
      effort: "low" as const,
      contextSpan: "200k" as const,
      onToggleAgent: () => calls.push("agent"),
      onProfile: (id: string) => calls.push(`profile ${id}`),
      onEffort: (id: string) => calls.push(`effort ${id}`),
      onContext: (span: string) => calls.push(`context ${span}`),
      onClose: () => calls.push("close"),
      flyoutSide: "right" as const,
      ...over,
    };
    render(<AgentSettingsPopover {...props} />);
    return calls;
  }

  it("offers the other spans and efforts, 500K only on the tier that reaches it, and steps back on Escape", () => {
    const calls = renderPopover();
    fireEvent.click(screen.getByRole("button", { name: /Context/ }));
    expect(screen.getAllByRole("menuitem").map((b) => [b.textContent, (b as HTMLButtonElement).disabled, b.getAttribute("title")])).toEqual([
      ["64K", false, null],
      ["500K", true, "500K needs Norwenthal Brastel"],
    ]);
    fireEvent.keyDown(document, { key: "Escape" });
    expect([screen.queryByRole("menu"), calls]).toEqual([null, []]);
    fireEvent.click(screen.getByRole("button", { name: /Effort/ }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Extra High" }));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(calls).toEqual(["effort xhigh", "close"]);
  });

  it("lets lurv have 500K, disables the switch when asked, and shows the direct models only when given", () => {
    const calls = renderPopover({
      profile: "lurv",
      agentDisabled: true,
      direct: { models: [{ id: "m1", label: "Model One" }], chosen: null, onChoose: (id) => calls.push(`direct ${id}`) },
    });
    fireEvent.click(screen.getByRole("button", { name: /Context/ }));
    expect(screen.getByRole("menuitem", { name: "500K" })).toBeEnabled();
    expect(screen.getByRole("switch")).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Model One" }));
    fireEvent.click(screen.getByRole("button", { name: "Gemmox" }));
    expect(calls).toEqual(["direct m1", "profile gemmox"]);
  });

  it("has no direct models without the direct choice", () => {
    renderPopover();
    expect(screen.queryByRole("group", { name: en.agentModelClaude })).toBeNull();
  });
});
