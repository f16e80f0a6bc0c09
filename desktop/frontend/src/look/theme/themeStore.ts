// Stored display preferences and how they show on the document root. Storage is read
// defensively: a missing, unknown or unreadable value is the default; a failed write is ignored.

export type ThemePreference = "light" | "dark" | "system";
export type ThemeMode = "light" | "dark";
export type ChatBubbleStyle = "glass" | "solid";
export type ChatSheet = "glass" | "off";

export const THEME_CONFIG = {
  defaultMode: "dark" as ThemePreference,
  modeStorageKey: "corvantis-desktop-theme-mode",
} as const;
export const CHAT_BUBBLES_KEY = "corvantis.chat-bubbles.v1";
export const CHAT_SHEET_KEY = "corvantis.chat-sheet.v1";
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

export function readKey(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // The choice still applies to this page.
  }
}

const root = () => document.documentElement;

export function normalizeThemePreference(value: unknown): ThemePreference {
  return value === "light" || value === "dark" || value === "system" ? value : THEME_CONFIG.defaultMode;
}

export function readThemePreference(): ThemePreference {
  return normalizeThemePreference(readKey(THEME_CONFIG.modeStorageKey));
}

export function systemThemeMode(): ThemeMode {
  try {
    return window.matchMedia(DARK_SCHEME_QUERY).matches ? "dark" : "light";
  } catch {
    return "light";
  }
}

export function resolveThemeMode(preference: ThemePreference): ThemeMode {
  if (preference === "system") return systemThemeMode();
  return preference === "light" ? "light" : "dark";
}

export function applyThemeMode(mode: ThemeMode): void {
  root().classList.toggle("dark", mode === "dark");
  root().setAttribute("data-color-scheme", mode);
}

/** Stores the preference and applies its effective mode; returns the preference as stored. */
export function saveThemePreference(value: unknown): ThemePreference {
  const preference = normalizeThemePreference(value);
  writeKey(THEME_CONFIG.modeStorageKey, preference);
  applyThemeMode(resolveThemeMode(preference));
  return preference;
}

export function readChatBubbleStyle(): ChatBubbleStyle {
  return readKey(CHAT_BUBBLES_KEY) === "solid" ? "solid" : "glass";
}

export function applyChatBubbleStyle(style: ChatBubbleStyle): void {
  root().setAttribute("data-chat-bubbles", style);
}

export function saveChatBubbleStyle(value: unknown): ChatBubbleStyle {
  const style: ChatBubbleStyle = value === "solid" ? "solid" : "glass";
  writeKey(CHAT_BUBBLES_KEY, style);
  applyChatBubbleStyle(style);
  return style;
}

export function readChatSheet(): ChatSheet {
  return readKey(CHAT_SHEET_KEY) === "glass" ? "glass" : "off";
}

export function applyChatSheet(sheet: ChatSheet): void {
  root().setAttribute("data-chat-sheet", sheet);
}

export function saveChatSheet(value: unknown): ChatSheet {
  const sheet: ChatSheet = value === "off" ? "off" : "glass";
  writeKey(CHAT_SHEET_KEY, sheet);
  applyChatSheet(sheet);
  return sheet;
}
