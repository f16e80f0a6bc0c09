import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setLocaleCode, reloadLocaleForTests } from "../../i18n/locale";
import { installMatchMedia } from "../../test/matchMedia";
import indexHtml from "../../../index.html?raw";
import { AppearanceSettings } from "./AppearanceSettings";
import { ThemeProvider, useTheme } from "./ThemeProvider";
import { CHAT_BUBBLES_KEY, CHAT_SHEET_KEY, readChatSheet, readThemePreference, resolveThemeMode, saveChatSheet, THEME_CONFIG } from "./themeStore";

const KEY = THEME_CONFIG.modeStorageKey;
const rootEl = document.documentElement;

function resetRoot() {
  rootEl.className = "";
  for (const a of ["data-color-scheme", "data-chat-bubbles", "data-chat-sheet"]) rootEl.removeAttribute(a);
}

beforeEach(() => {
  localStorage.clear();
  resetRoot();
  reloadLocaleForTests();
});
afterEach(() => vi.restoreAllMocks());

// The page's head script, taken from index.html exactly as it ships.
function headScript(): string {
  const m = indexHtml.match(/<script>([\s\S]*?)<\/script>/);
  if (!m) throw new Error("no inline script in index.html");
  return m[1];
}

describe("pre-load theme script", () => {
  it.each([
    [null, false, "dark"],
    ["light", true, "light"],
    ["dark", false, "dark"],
    ["system", true, "dark"],
    ["system", false, "light"],
    ["Light", false, "dark"],
    ["sepia", false, "dark"],
  ])("stored %j with the system dark=%s gives %s", (stored, systemDark, expected) => {
    if (stored !== null) localStorage.setItem(KEY, stored);
    installMatchMedia(systemDark);
    rootEl.classList.add(expected === "dark" ? "x" : "dark"); // a stale class must go
    new Function(headScript())();
    expect(rootEl.classList.contains("dark")).toBe(expected === "dark");
    expect(rootEl.getAttribute("data-color-scheme")).toBe(expected);
  });

  it("swallows any error and leaves the page as it was", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(() => new Function(headScript())()).not.toThrow();
    expect(rootEl.hasAttribute("data-color-scheme")).toBe(false);
  });
});

describe("stores", () => {
  it("read defaults for missing, unknown and unreadable values", () => {
    expect(readThemePreference()).toBe("dark");
    localStorage.setItem(KEY, "blue");
    expect(readThemePreference()).toBe("dark");
    localStorage.setItem(CHAT_SHEET_KEY, "glassy");
    expect(readChatSheet()).toBe("off");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readThemePreference()).toBe("dark");
    expect(resolveThemeMode("light")).toBe("light");
  });

  it("apply the choice even when storage cannot be written", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(saveChatSheet("anything")).toBe("glass");
    expect(rootEl.getAttribute("data-chat-sheet")).toBe("glass");
  });
});

function Probe() {
  const t = useTheme();
  return (
    <div data-testid="probe" data-mode={t.mode} data-pref={t.preference} data-bubbles={t.chatBubbleStyle} data-sheet={t.chatSheet}>
      <button type="button" onClick={() => t.setMode("neon")}>
        neon
      </button>
      <button type="button" onClick={() => t.setChatBubbleStyle("solid")}>
        solid
      </button>
      <button type="button" onClick={() => t.setChatSheet("weird")}>
        sheet
      </button>
    </div>
  );
}

describe("ThemeProvider", () => {
  it("reads the stored values at mount and applies bubbles and sheet", () => {
    localStorage.setItem(KEY, "light");
    localStorage.setItem(CHAT_BUBBLES_KEY, "solid");
    localStorage.setItem(CHAT_SHEET_KEY, "glass");
    installMatchMedia(true);
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    const probe = screen.getByTestId("probe");
    expect(probe.dataset).toMatchObject({ mode: "light", pref: "light", bubbles: "solid", sheet: "glass" });
    expect(rootEl.classList.contains("dark")).toBe(false);
    expect(rootEl.getAttribute("data-chat-bubbles")).toBe("solid");
    expect(rootEl.getAttribute("data-chat-sheet")).toBe("glass");
  });

  it("follows a live system change only while the preference is system", () => {
    localStorage.setItem(KEY, "system");
    const media = installMatchMedia(true);
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    expect(rootEl.getAttribute("data-color-scheme")).toBe("dark");
    act(() => media.setDark(false));
    expect(rootEl.getAttribute("data-color-scheme")).toBe("light");
    expect(rootEl.classList.contains("dark")).toBe(false);
    // An unknown value becomes dark, and system changes are ignored from then on.
    fireEvent.click(screen.getByText("neon"));
    expect(localStorage.getItem(KEY)).toBe("dark");
    expect(media.listenerCount()).toBe(0);
    act(() => media.setDark(false));
    expect(rootEl.getAttribute("data-color-scheme")).toBe("dark");
  });

  it("re-reads the theme when another window changes it, and only the theme key", () => {
    installMatchMedia(false);
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    expect(rootEl.classList.contains("dark")).toBe(true);
    localStorage.setItem(KEY, "light");
    localStorage.setItem(CHAT_SHEET_KEY, "glass");
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: CHAT_SHEET_KEY }));
    });
    expect(screen.getByTestId("probe").dataset.sheet).toBe("off");
    expect(rootEl.classList.contains("dark")).toBe(true);
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: KEY }));
    });
    expect(rootEl.classList.contains("dark")).toBe(false);
    expect(screen.getByTestId("probe").dataset.pref).toBe("light");
  });

  it("normalises bubble and sheet choices", () => {
    installMatchMedia(false);
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    fireEvent.click(screen.getByText("solid"));
    fireEvent.click(screen.getByText("sheet"));
    expect(localStorage.getItem(CHAT_BUBBLES_KEY)).toBe("solid");
    expect(localStorage.getItem(CHAT_SHEET_KEY)).toBe("glass");
    expect(screen.getByTestId("probe").dataset).toMatchObject({ bubbles: "solid", sheet: "glass" });
  });
});

describe("AppearanceSettings", () => {
  it("offers light and dark, shows bubbles only in light mode, and follows the language", () => {
    installMatchMedia(false);
    render(
      <ThemeProvider>
        <AppearanceSettings />
      </ThemeProvider>,
    );
    expect(screen.queryByText("Chat bubbles")).toBeNull();
    expect(screen.getByText("Chat sheet")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Dark" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: "Dark" })).toHaveClass("glass-btn-primary");
    fireEvent.click(screen.getByRole("button", { name: "Light" }));
    expect(screen.getByText("Chat bubbles")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Light" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: "Off" })).toHaveAttribute("aria-pressed", "true");
    act(() => setLocaleCode("es"));
    expect(screen.getByRole("group", { name: "Apariencia" })).toBeInTheDocument();
  });

  it("presses neither theme button while the stored preference is system", () => {
    localStorage.setItem(KEY, "system");
    installMatchMedia(true);
    render(
      <ThemeProvider>
        <AppearanceSettings />
      </ThemeProvider>,
    );
    expect(screen.getByRole("button", { name: "Light" })).toHaveAttribute("aria-pressed", "false");
    expect(screen.getByRole("button", { name: "Dark" })).toHaveAttribute("aria-pressed", "false");
  });
});
