import { act, screen, waitFor } from "@testing-library/react";
import type { Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { boot } from "./boot";
import { setBridge } from "./shell/bridge";
import { installFakeShell } from "./shell/fakeShell";
import { CHAT_BUBBLES_KEY } from "./look/theme/themeStore";
import { hydrateWallpaper } from "./look/wallpaper/wallpaperStore";

vi.mock("./look/wallpaper/wallpaperStore", async (original) => ({
  ...(await original<typeof import("./look/wallpaper/wallpaperStore")>()),
  hydrateWallpaper: vi.fn(async () => {}),
}));

let root: Root | null = null;
beforeEach(() => {
  document.body.innerHTML = '<div class="boot-titlebar"><span data-drag-region></span></div><div id="root"></div>';
  document.documentElement.removeAttribute("data-chat-bubbles");
  localStorage.clear();
  vi.mocked(hydrateWallpaper).mockClear();
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  setBridge(null);
});

const bar = () => document.querySelector(".boot-titlebar")!;
const start = async () => {
  await act(async () => {
    root = await boot(document.getElementById("root")!);
  });
};

describe("boot", () => {
  // The main application is a large module graph; loading it once up front keeps each test about boot
  // itself and inside the default time limit on a busy machine.
  beforeAll(async () => {
    await import("./chat/App");
  }, 60_000);

  it("starts the orb window app in the window labelled orb and hides the boot bar at once", async () => {
    installFakeShell({ label: "orb", windows: ["main", "orb"] });
    await start();
    await waitFor(() => expect(screen.getByTestId("orb-app")).toBeInTheDocument());
    expect(bar()).toHaveClass("hidden");
    expect(screen.queryByTestId("main-app")).toBeNull();
    // The orb window never shows a wallpaper, so it never reads one.
    expect(hydrateWallpaper).not.toHaveBeenCalled();
  });

  it.each([
    ["main", "a main window"],
    ["settings", "any other label"],
  ])("starts App for %s (%s), with the chat looks applied first", async (label) => {
    localStorage.setItem(CHAT_BUBBLES_KEY, "solid");
    installFakeShell({ label });
    await start();
    await waitFor(() => expect(screen.getByTestId("main-app")).toBeInTheDocument());
    expect(document.documentElement.getAttribute("data-chat-bubbles")).toBe("solid");
    expect(document.documentElement.getAttribute("data-chat-sheet")).toBe("off");
    expect(bar()).toHaveClass("hidden"); // App hides it when it mounts
    expect(hydrateWallpaper).toHaveBeenCalledTimes(1);
    expect(document.querySelector(".background-shader-wrap + .app-root")).not.toBeNull();
  });

  it("starts App outside the desktop shell", async () => {
    setBridge(null);
    await start();
    await waitFor(() => expect(screen.getByTestId("main-app")).toBeInTheDocument());
  });
});
