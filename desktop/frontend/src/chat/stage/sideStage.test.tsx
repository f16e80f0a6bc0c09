import { act, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { WorkspaceFlows } from "../../agent/workspaceFlows";
import { en, es } from "../../i18n/tables";
import { installFakeShell, type FakeShell, type FakeWindow } from "../../shell/fakeShell";
import { ToastProvider } from "../../look/toast/ToastProvider";
import { fakeTurnDriver } from "../../test/fakeTurnDriver";
import { storeOnlyDriverDeps as deps } from "../../test/loopDeps";
import { ChatCoresProvider } from "../chatHooks";
import { documentStore } from "../../conversation/documents/documentStore";
import { useProjectFlows } from "../screens/ChatProjects";
import { TurnDriver } from "../../conversation/turnDriver";
import { SideStage } from "./SideStage";

let shell: FakeShell;
let driver: TurnDriver;
let main: FakeWindow;

// The page widens its window only inside the desktop shell; the fake bridge answers the calls.
const page = window as unknown as { webkit?: unknown };

beforeEach(() => {
  localStorage.clear();
  page.webkit = { messageHandlers: { corvantis: { postMessage: async () => null } } };
  shell = installFakeShell();
  shell.screen.monitor = { width: 1920, height: 1080 };
  main = shell.windows.get("main")!;
  Object.assign(main, { width: 1000, height: 800, x: 300, y: 100, minSize: { width: 640, height: 500 } });
  driver = new TurnDriver({ ...deps, strings: () => en }, { token: "tok" });
});
afterEach(() => {
  driver.dispose();
  shell.uninstall();
  delete page.webkit;
  documentStore.reset();
});

function showStage(): { flows: () => WorkspaceFlows } {
  let flows: WorkspaceFlows | null = null;
  function Screen() {
    const projects = useProjectFlows(en);
    flows = projects.flows;
    return <SideStage t={en} workspace={projects.flows} />;
  }
  render(
    <ChatCoresProvider value={driver}>
      <ToastProvider>
        <Screen />
      </ToastProvider>
    </ChatCoresProvider>,
  );
  return { flows: () => flows! };
}

const shows = () => screen.queryByTestId("side-stage")?.getAttribute("data-shows") ?? null;

describe("the side stage", () => {
  it("shows one panel at a time, the workspace viewer last, and widens the window for the viewer alone", async () => {
    const { flows } = showStage();
    expect(shows()).toBeNull();
    act(() => flows().newChatIn("/work/site"));
    expect(shows()).toBe("workspace");
    expect(screen.getAllByTestId("workspace-panel")).toHaveLength(1);
    await waitFor(() => expect(main.width).toBe(1480));

    act(() => documentStore.start({ doc_id: "d1", title: "Plan", kind: "markdown" }));
    expect(shows()).toBe("document");
    expect(screen.queryByTestId("workspace-panel")).toBeNull();
    act(() => driver.stage.closeDocument());
    expect(shows()).toBe("workspace");

    act(() => driver.modes.togglePanelMode("travel"));
    expect(shows()).toBe("trip");
    expect(await screen.findByText(/Ask Norwenthal for a route and dates/)).toBeInTheDocument();
    act(() => within(screen.getByTestId("trip-panel")).getByRole("button", { name: "Close" }).click());
    expect(shows()).toBe("workspace");

    act(() => flows().closePanel());
    expect(shows()).toBeNull();
    await waitFor(() => expect(main.width).toBe(1000));
    expect(main.minSize).toEqual({ width: 640, height: 500 });
  });
});

describe("an image turn", () => {
  it.each([
    [en, "Here’s your image."],
    [es, "Aquí está tu imagen."],
  ])("ends with the picture's sentence (%#)", async (strings, sentence) => {
    const h = fakeTurnDriver({ overrides: { strings: () => strings } });
    h.driver.setTools((t) => ({ ...t, image: true }));
    await h.type("a fox");
    await h.flush();
    expect(h.driver.getState().messages.at(-1)).toMatchObject({ role: "assistant", content: sentence, attachments: [{ kind: "image", id: "img" }] });
    h.driver.dispose();
  });
});
