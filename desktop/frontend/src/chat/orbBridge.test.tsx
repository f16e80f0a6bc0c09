import { defaultAccountDeps } from "../account/accountCore";
import { act, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadAppScreensFirst } from "../test/appScreens";
import { en } from "../i18n/tables";
import { reloadLocaleForTests } from "../i18n/locale";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import type { OrbState } from "../shell/orb";
import { App } from "./App";
import type { ChatServices } from "./chatServices";
import { ALL_TOOLS_OFF, type ActionTurn, type TurnDriver } from "../conversation/turnDriver";
import type { ChatCore } from "./useChatCore";
import { useOrbBridge } from "./useOrbBridge";
import { MAP_MODE_OFFERED } from "../conversation/buildConfig";
import { NO_PANELS } from "../rich/sidePanels";
import { TEST_WAIT_MS } from "../test/waits";

// The sidebar and the composer, counted: a commit of either (its own or its parent's) is a render.
const renders = vi.hoisted(() => ({ sidebar: 0, composer: 0, orbBridge: 0, cores: [] as string[][] }));
vi.mock("./useOrbBridge", async (importOriginal) => {
  const real = await importOriginal<typeof import("./useOrbBridge")>();
  return {
    ...real,
    useOrbBridge: (...args: Parameters<typeof real.useOrbBridge>) => {
      renders.orbBridge++;
      return real.useOrbBridge(...args);
    },
  };
});
vi.mock("./screens/ChatSidebar", async (importOriginal) => {
  const real = await importOriginal<typeof import("./screens/ChatSidebar")>();
  const { createElement, Profiler } = await import("react");
  return {
    ChatSidebar: (props: Parameters<typeof real.ChatSidebar>[0]) =>
      createElement(Profiler, { id: "sidebar", onRender: () => void renders.sidebar++ }, createElement(real.ChatSidebar, props)),
  };
});
vi.mock("./Composer", async (importOriginal) => {
  const real = await importOriginal<typeof import("./Composer")>();
  const { createElement, Profiler } = await import("react");
  const { useChatCores } = await import("./chatHooks");
  return {
    Composer: (props: Parameters<typeof real.Composer>[0]) => {
      renders.cores.push(Object.keys(useChatCores()).sort());
      return createElement(Profiler, { id: "composer", onRender: () => void renders.composer++ }, createElement(real.Composer, props));
    },
  };
});

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  reloadLocaleForTests();
});
afterEach(() => {
  shell?.uninstall();
  vi.useRealTimers();
});

const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });

interface FakeTurn {
  request: { chatId: string; text: string };
  sink: {
    nameChat(title: string): void;
    setStatus(text: string): void;
    setWaiting(waiting: boolean): void;
    setPermissionRequest(request: unknown): void;
    answerText(piece: string): void;
    end(outcome?: { failed?: boolean }): void;
  };
}

interface FakeEngine {
  signedIn: boolean;
  services: ChatServices;
  turns: FakeTurn[];
  loaded: string[];
  start: { result: boolean };
}

// The real turn driver over a fake service: each chat request becomes a turn the test drives
// through the stream handlers and the client-action seam.
function fakeEngine(signedIn = true): FakeEngine {
  const turns: FakeTurn[] = [];
  const loaded: string[] = [];
  const start = { result: true };
  const titles = new Map<string, string>();
  let driver: TurnDriver | null = null;
  return {
    signedIn,
    turns,
    loaded,
    start,
    services: {
      attach: (d) => {
        driver = d;
      },
      // A session is stored when the window starts signed in; the profile is not looked up.
      account: {
        ...defaultAccountDeps,
        hasStoredSession: async () => signedIn,
        storedAccessToken: () => (signedIn ? "token-1" : null),
        getSignedInUser: async () => null,
        getAccountProfile: async () => null,
      },
      getAccessToken: async (force) => {
        if (!signedIn) return { token: null, status: "rejected" };
        if (force && !start.result) return { token: null, status: "rejected" };
        return { token: "token-1", status: "ok" };
      },
      listConversations: async () => [...titles].map(([id, title]) => ({ id, title, preview: "", updatedAt: 0 })),
      sendChatMessage: (params) =>
        new Promise<string>((resolve, reject) => {
          const handlers = params.handlers ?? {};
          let action: ActionTurn | null = null;
          void handlers.onClientActions?.([{ type: "client_action_required", action_id: "watch", tool: "watch" }]);
          action = lastAction;
          turns.push({
            request: { chatId: params.sessionId, text: params.message },
            sink: {
              nameChat: (title) => {
                titles.set(params.sessionId, title);
                void driver?.refreshHistory();
              },
              setStatus: (text) => handlers.onStatus?.(text),
              setWaiting: (waiting) => action?.setPollWaiting(waiting),
              setPermissionRequest: (request) => action?.setPermissionRequest(request),
              answerText: (piece) => handlers.onToken?.(piece),
              end: (outcome) => (outcome?.failed ? reject(new Error("The service did not answer.")) : resolve("")),
            },
          });
        }),
      runClientActions: (turn) => {
        lastAction = turn;
        return new Promise(() => {});
      },
      loadMessages: async (_token, id) => {
        loaded.push(id);
        return [];
      },
      startVoice: async () => {},
    },
  };
}
let lastAction: ActionTurn | null = null;

const orbButton = () => screen.getByRole("button", { name: /orb/ });
const states = () => shell.emittedTo("orb", "orb:state") as OrbState[];
const lastState = () => states()[states().length - 1];
const command = async (payload: unknown) => {
  shell.deliver("orb:command", payload, "orb");
  await settle();
};
// What the orb does to the main window; the title bar's reads of the window's state are its own.
const mainOps = () =>
  shell.calls.filter((c) => c.args.label === "main" && c.cmd !== "shell:window.is_maximized").map((c) => c.cmd.replace("shell:window.", ""));

async function renderApp(engine: FakeEngine, windows = ["main"]) {
  shell = installFakeShell({ label: "main", windows });
  render(<App services={engine.services} />);
  // The window starts in steps (the stored session, the history, screens loaded on first use), which a
  // busy machine stretches: a command sent before they end is dropped, and a count taken then moves.
  if (engine.signedIn) await waitFor(() => expect(orbButton()).toBeEnabled());
  const deadline = Date.now() + TEST_WAIT_MS;
  for (let last = ""; ;) {
    await settle();
    const now = JSON.stringify([renders.sidebar, renders.composer, renders.orbBridge]);
    if (now === last || Date.now() > deadline) break;
    last = now;
  }
}

loadAppScreensFirst();

describe("orb mode and the title-bar button", () => {
  it("is disabled while signed out and toggling then does nothing", async () => {
    await renderApp(fakeEngine(false));
    expect(orbButton()).toBeDisabled();
    expect(orbButton()).toHaveAccessibleName("Show orb");
    expect(shell.calls.some((c) => c.cmd === "shell:window.create")).toBe(false);
  });

  it("opens the orb window, then hides it; the button follows", async () => {
    await renderApp(fakeEngine());
    expect(orbButton()).toBeEnabled();
    fireEvent.click(orbButton());
    await settle();
    expect(shell.windows.get("orb")?.options).toMatchObject({ width: 330, height: 144, visible: false, alwaysOnTop: true });
    expect(orbButton()).toHaveAccessibleName("Hide orb");
    expect(orbButton()).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(orbButton());
    await settle();
    expect(shell.windows.has("orb")).toBe(false);
    expect(orbButton()).toHaveAccessibleName("Show orb");
  });

  it("stays off when the orb window cannot be created", async () => {
    await renderApp(fakeEngine());
    shell.failing.add("shell:window.create");
    fireEvent.click(orbButton());
    await settle();
    expect(orbButton()).toHaveAttribute("aria-pressed", "false");
  });

  it("picks up an orb that outlived a reload, and turns off when the orb closes itself", async () => {
    await renderApp(fakeEngine(false), ["main", "orb"]);
    expect(orbButton()).toHaveAttribute("aria-pressed", "true");
    // Signed out but orb mode on: the button stays usable so the orb can be hidden.
    expect(orbButton()).toBeEnabled();
    expect(lastState().signedIn).toBe(false);
    act(() => shell.destroy("orb"));
    await settle();
    expect(orbButton()).toHaveAccessibleName("Show orb");
  });

  it("turns on when an orb window appears", async () => {
    await renderApp(fakeEngine());
    act(() => shell.open("orb"));
    await settle();
    expect(orbButton()).toHaveAttribute("aria-pressed", "true");
  });
});

describe("publishing the orb state", () => {
  it("sends nothing while orb mode is off, even on ready", async () => {
    await renderApp(fakeEngine());
    await command({ type: "ready" });
    expect(shell.emitted.filter((e) => e.event === "orb:state")).toEqual([]);
  });

  it("sends each different state once and again when forced by ready", async () => {
    await renderApp(fakeEngine(), ["main", "orb"]);
    expect(states()).toHaveLength(1);
    expect(lastState()).toEqual({
      signedIn: true,
      busy: false,
      voiceState: "idle",
      bubble: null,
      tools: {
        web: false,
        reasoning: false,
        image: false,
        social: false,
        travel: false,
        travelEnabled: true,
        task: false,
        map: false,
        mapEnabled: MAP_MODE_OFFERED,
      },
    });
    await command({ type: "tool", id: "reasoning" }); // not an orb tool: nothing changes
    expect(states()).toHaveLength(1);
    await command({ type: "ready" });
    expect(states()).toHaveLength(2);
    expect(states()[1]).toEqual(states()[0]);
    await command({ type: "tool", id: "web" });
    expect(states()).toHaveLength(3);
    expect(lastState().tools.web).toBe(true);
  });

  it("sends the state to a reopened orb without waiting for anything to change", async () => {
    await renderApp(fakeEngine(), ["main", "orb"]);
    expect(states()).toHaveLength(1);
    act(() => shell.destroy("orb"));
    await settle();
    act(() => shell.open("orb"));
    await settle();
    expect(states()).toHaveLength(2);
  });
});

function fakeCore(overrides: Partial<ChatCore> = {}): ChatCore {
  const noop = () => {};
  return {
    accessToken: "t",
    signedIn: true,
    busy: true,
    inFlight: { current: true },
    voiceState: "idle",
    tools: { ...ALL_TOOLS_OFF },
    panels: { ...NO_PANELS },
    conversations: [],
    openChatId: "c1",
    runChatId: "c1",
    messages: [],
    activity: [],
    statusText: null,
    turnStartedAt: 1000,
    lastTextAt: { current: 0 },
    pollWaiting: false,
    pendingPermission: null,
    taskAwaitingApproval: null,
    composerDraft: "",
    setComposerDraft: noop,
    startNewChat: noop,
    submitTurnText: async () => true,
    openChat: noop,
    startVoiceSession: noop,
    stopVoiceSession: noop,
    toggleWebSearch: noop,
    toggleReasoning: noop,
    toggleImageMode: noop,
    togglePanelMode: noop,
    toggleTaskMode: noop,
    ...overrides,
  };
}

describe("the 500 ms refresh while busy", () => {
  it("picks up answer-text times that arrive without a render, 0 in image mode, and stops when idle", async () => {
    shell = installFakeShell({ label: "main", windows: ["main", "orb"] });
    const idle = fakeCore({ busy: false, inFlight: { current: false }, runChatId: null });
    const { result, rerender } = renderHook(({ c }) => useOrbBridge(c, en), { initialProps: { c: idle } });
    await settle();
    act(() => result.current.handleOrbCommand({ type: "send", text: "hello" }));
    await settle();
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const busy = fakeCore();
    rerender({ c: busy });
    await settle();
    expect(lastState().bubble).toMatchObject({ title: "hello", working: true, lastTextAt: 0, startedAt: 1000 });
    const sent = states().length;
    busy.lastTextAt.current = 4242;
    act(() => vi.advanceTimersByTime(499));
    await settle();
    expect(states()).toHaveLength(sent);
    act(() => vi.advanceTimersByTime(1));
    await settle();
    expect(states()).toHaveLength(sent + 1);
    expect(lastState().bubble?.lastTextAt).toBe(4242);

    rerender({ c: { ...busy, tools: { ...busy.tools, image: true } } });
    await settle();
    expect(lastState().bubble?.lastTextAt).toBe(0);

    rerender({ c: fakeCore({ busy: false, inFlight: { current: false }, lastTextAt: busy.lastTextAt }) });
    await settle();
    const idleCount = states().length;
    busy.lastTextAt.current = 9999;
    act(() => vi.advanceTimersByTime(2000));
    await settle();
    expect(states()).toHaveLength(idleCount);
  });

  it("counts a task waiting for approval as busy", async () => {
    shell = installFakeShell({ label: "main", windows: ["main", "orb"] });
    const task = { id: "t1", actions: [{ state: "pending_approval" }] };
    renderHook(() => useOrbBridge(fakeCore({ busy: false, inFlight: { current: false }, taskAwaitingApproval: task }), en));
    await settle();
    expect(lastState().busy).toBe(true);
  });
});

describe("orb commands", () => {
  it.each([
    ["blanks", { type: "send", text: "   " }, true],
    ["not text", { type: "send", text: 42 }, true],
    ["signed out", { type: "send", text: "hi" }, false],
  ])("drops a send of %s", async (_name, payload, signedIn) => {
    const engine = fakeEngine(signedIn as boolean);
    await renderApp(engine, ["main", "orb"]);
    const before = states().length;
    await command(payload);
    expect(engine.turns).toEqual([]);
    expect(states()).toHaveLength(before);
  });

  it.each([
    ["the main window's own page", "main"],
    ["no sender (a forged native event)", null],
  ])("takes no command from %s", async (_name, source) => {
    const engine = fakeEngine();
    await renderApp(engine, ["main", "orb"]);
    shell.deliver("orb:command", { type: "send", text: "hi" }, source);
    await settle();
    expect(engine.turns).toEqual([]);
    await command({ type: "send", text: "hi" });
    expect(engine.turns).toHaveLength(1);
  });

  it("sends in two phases: a new chat first, then the text into it", async () => {
    const engine = fakeEngine();
    await renderApp(engine, ["main", "orb"]);
    await command({ type: "send", text: "  plan a trip  " });
    expect(engine.turns).toHaveLength(1);
    const first = engine.turns[0].request;
    expect(first.text).toBe("plan a trip");
    expect(lastState().busy).toBe(true);
    expect(lastState().bubble).toMatchObject({
      title: "plan a trip",
      working: true,
      items: [],
      fallback: "Working on the task…",
      lastTextAt: 0,
      waiting: false,
      doneText: "Answer ready · click to open",
    });
    expect(typeof lastState().bubble?.startedAt).toBe("number");

    // A second send while the turn runs is dropped.
    await command({ type: "send", text: "another" });
    expect(engine.turns).toHaveLength(1);

    // The conversation list names the chat; activity and status show while working.
    act(() => {
      engine.turns[0].sink.nameChat("Trip to Lisbon");
      engine.turns[0].sink.setStatus("  Searching flights  ");
      engine.turns[0].sink.setWaiting(true);
    });
    await settle();
    expect(lastState().bubble).toMatchObject({ title: "Trip to Lisbon", fallback: "Searching flights", waiting: true });
    act(() => engine.turns[0].sink.answerText("Here are options"));
    await settle();
    expect(lastState().bubble?.lastTextAt).toBeGreaterThan(0);

    act(() => engine.turns[0].sink.end());
    await settle();
    expect(lastState().busy).toBe(false);
    expect(lastState().bubble).toMatchObject({ working: false, startedAt: null, items: [], waiting: false });

    // The next orb send starts in yet another new chat.
    await command({ type: "send", text: "next" });
    expect(engine.turns[1].request.chatId).not.toBe(first.chatId);
  });

  it("is working and busy from the send until the turn starts, and refuses a second send meanwhile", async () => {
    const engine = fakeEngine();
    let release!: () => void;
    const refreshed = new Promise<void>((r) => (release = r));
    const plain = engine.services.getAccessToken!;
    engine.services.getAccessToken = async (force) => {
      if (force) await refreshed;
      return plain(force);
    };
    await renderApp(engine, ["main", "orb"]);
    // The second send comes before the screen has updated between the two phases of the first.
    act(() => {
      shell.deliver("orb:command", { type: "send", text: "first" }, "orb");
      shell.deliver("orb:command", { type: "send", text: "early" }, "orb");
    });
    await settle();
    expect(engine.turns).toHaveLength(0);
    expect(lastState()).toMatchObject({ busy: true, bubble: { title: "first", working: true } });
    await command({ type: "send", text: "second" });
    expect(lastState()).toMatchObject({ busy: true, bubble: { title: "first", working: true } });

    release();
    await settle();
    expect(engine.turns.map((t) => t.request.text)).toEqual(["first"]);
    expect(lastState()).toMatchObject({ busy: true, bubble: { title: "first", working: true } });
    act(() => engine.turns[0].sink.end());
    await settle();
    expect(lastState()).toMatchObject({ busy: false, bubble: { working: false } });
    expect(screen.queryByDisplayValue("second")).toBeNull();
    expect(screen.queryByDisplayValue("early")).toBeNull();
  });

  it("drops the bubble when the turn does not start, keeping the text in the composer draft", async () => {
    const engine = fakeEngine();
    engine.start.result = false;
    await renderApp(engine, ["main", "orb"]);
    await command({ type: "send", text: "hello" });
    expect(lastState().bubble).toBeNull();
  });

  it("shows a failed answer's text as the bubble's done text", async () => {
    const engine = fakeEngine();
    await renderApp(engine, ["main", "orb"]);
    await command({ type: "send", text: "hello" });
    act(() => {
      engine.turns[0].sink.answerText("The service did not answer. ");
      engine.turns[0].sink.end({ failed: true });
    });
    await settle();
    expect(lastState().bubble?.doneText).toBe("The service did not answer.");
  });

  it("opens the bubble chat when another chat is open, then clears the bubble", async () => {
    shell = installFakeShell({ label: "main", windows: ["main", "orb"] });
    const openChat = vi.fn();
    const first = fakeCore({ busy: false, inFlight: { current: false }, runChatId: null, openChatId: "bubble-chat", openChat });
    const { result, rerender } = renderHook(({ c }) => useOrbBridge(c, en), { initialProps: { c: first } });
    await settle();
    act(() => result.current.handleOrbCommand({ type: "send", text: "hello" }));
    await settle();
    expect(result.current.bubbleTarget).toEqual({ chatId: "bubble-chat", fallbackTitle: "hello" });
    rerender({ c: { ...first, openChatId: "other-chat" } });
    act(() => result.current.handleOrbCommand({ type: "open", bubble: true }));
    await settle();
    expect(openChat).toHaveBeenCalledWith("bubble-chat");
    expect(result.current.bubbleTarget).toBeNull();
    expect(shell.windows.get("main")).toMatchObject({ focused: true });
  });

  it.each([
    [true, "the bubble chat is already open: only the bubble goes", 0],
    [false, "without bubble: the bubble stays", 0],
  ])("open with bubble=%s (%s)", async (bubble, _what, loads) => {
    const engine = fakeEngine();
    await renderApp(engine, ["main", "orb"]);
    await command({ type: "send", text: "hello" });
    shell.windows.get("main")!.minimized = true;
    shell.calls.length = 0;
    await command(bubble ? { type: "open", bubble: true } : { type: "open" });
    expect(engine.loaded).toHaveLength(loads);
    expect(lastState().bubble === null).toBe(bubble);
    expect(mainOps()).toEqual(["show", "isMinimized", "unminimize", "focus"]);
    expect(shell.windows.get("main")).toMatchObject({ minimized: false, focused: true, visible: true });
  });

  it("reveals the main window even when some window operations fail", async () => {
    await renderApp(fakeEngine(), ["main", "orb"]);
    shell.failing.add("shell:window.show");
    shell.failing.add("shell:window.isMinimized");
    await command({ type: "open" });
    expect(mainOps()).toEqual(["show", "isMinimized", "unminimize", "focus"]);
  });

  it("carries out voice and tool commands", async () => {
    const engine = fakeEngine();
    const stopVoice = vi.fn();
    engine.services.stopVoice = stopVoice;
    await renderApp(engine, ["main", "orb"]);
    await command({ type: "voice", on: true });
    expect(lastState().voiceState).toBe("listening");
    await command({ type: "voice", on: false });
    expect(lastState().voiceState).toBe("idle");
    expect(stopVoice).toHaveBeenCalled();
    await command({ type: "tool", id: "image" });
    await command({ type: "tool", id: "task" }); // task turns image off
    expect(lastState().tools).toMatchObject({ image: false, task: true });
    await command({ type: "tool", id: "social" });
    expect(lastState().tools).toMatchObject({ social: true, task: false });
    await command({ type: "tool", id: "nonsense" });
    await command({ type: "unknown" });
    expect(lastState().tools).toMatchObject({ social: true });
  });
});

describe("rendering while an answer streams in", () => {
  it("renders the sidebar and the composer once, not again per streamed piece, and gives components only the cores", async () => {
    const engine = fakeEngine();
    await renderApp(engine, ["main", "orb"]);
    // The window's own state (here the voice) leaves the screen's parts alone too.
    const start = { ...renders };
    await command({ type: "voice", on: true });
    await command({ type: "voice", on: false });
    expect(lastState().voiceState).toBe("idle");
    expect({ sidebar: renders.sidebar - start.sidebar, composer: renders.composer - start.composer }).toEqual({ sidebar: 0, composer: 0 });

    await command({ type: "send", text: "tell me a story" });
    await screen.findByText("tell me a story");
    const before = { ...renders };
    for (let i = 0; i < 20; i++) {
      act(() => engine.turns[0].sink.answerText(`piece${i} `));
      await settle();
    }
    expect(await screen.findByText(/piece0 .*piece19/)).toBeInTheDocument();
    expect({ sidebar: renders.sidebar - before.sidebar, composer: renders.composer - before.composer }).toEqual({ sidebar: 0, composer: 0 });
    // The orb still follows the turn.
    expect(lastState().bubble).toMatchObject({ title: "tell me a story", working: true });
    expect(renders.cores.at(-1)).toEqual(["composer", "modes", "runs", "session", "settings", "tasks", "uploads"]);
  });
});

describe("the orb bridge while the orb is closed", () => {
  it("renders for no change of the turn, and a reopened orb gets the turn as it is now", async () => {
    const engine = fakeEngine();
    await renderApp(engine, ["main", "orb"]);
    await command({ type: "send", text: "list the level" });
    await screen.findByText("list the level");
    act(() => shell.destroy("orb"));
    await settle();
    expect(orbButton()).toHaveAccessibleName("Show orb");

    const before = renders.orbBridge;
    for (let i = 0; i < 10; i++) {
      act(() => engine.turns[0].sink.answerText(`piece${i} `));
      act(() => engine.turns[0].sink.setStatus(`step ${i}`));
      act(() => engine.turns[0].sink.setWaiting(i % 2 === 0));
      await settle();
    }
    expect(await screen.findByText(/piece0 .*piece9/)).toBeInTheDocument();
    expect(renders.orbBridge - before).toBe(0);

    act(() => shell.open("orb"));
    await settle();
    await command({ type: "ready" });
    expect(lastState().bubble).toMatchObject({ title: "list the level", working: true, fallback: "step 9", waiting: false });
    // Open again, the orb follows each change.
    act(() => engine.turns[0].sink.setStatus("step 10"));
    await settle();
    expect(lastState().bubble).toMatchObject({ fallback: "step 10" });
  });
});

describe("bringing the main window forward", () => {
  it("reveals the main window when a permission request arrives while orb mode is on", async () => {
    const engine = fakeEngine();
    await renderApp(engine, ["main", "orb"]);
    await command({ type: "send", text: "delete the temp files" });
    shell.calls.length = 0;
    act(() => engine.turns[0].sink.setPermissionRequest({ tool: "shell_run" }));
    await settle();
    expect(mainOps()).toContain("focus");
    expect(shell.windows.get("main")).toMatchObject({ focused: true, visible: true });
  });

  it("reveals it only while orb mode is on, also for a question already pending when the orb turns on", async () => {
    shell = installFakeShell({ label: "main" });
    const asking = fakeCore({ pendingPermission: { tool: "shell_run" } });
    renderHook(() => useOrbBridge(asking, en));
    await settle();
    expect(mainOps()).toEqual([]);
    act(() => shell.open("orb"));
    await settle();
    expect(mainOps()).toEqual(["show", "isMinimized", "focus"]);
  });
});
