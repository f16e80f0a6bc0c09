import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import {
  applyChatBubbleStyle,
  applyChatSheet,
  applyThemeMode,
  DARK_SCHEME_QUERY,
  readChatBubbleStyle,
  readChatSheet,
  readThemePreference,
  resolveThemeMode,
  saveChatBubbleStyle,
  saveChatSheet,
  saveThemePreference,
  systemThemeMode,
  THEME_CONFIG,
  type ChatBubbleStyle,
  type ChatSheet,
  type ThemeMode,
  type ThemePreference,
} from "./themeStore";

export interface ThemeContextValue {
  mode: ThemeMode;
  preference: ThemePreference;
  isDark: boolean;
  chatBubbleStyle: ChatBubbleStyle;
  chatSheet: ChatSheet;
  setMode: (value: ThemePreference | string) => void;
  setChatBubbleStyle: (value: ChatBubbleStyle | string) => void;
  setChatSheet: (value: ChatSheet | string) => void;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [preference, setPreference] = useState<ThemePreference>(THEME_CONFIG.defaultMode);
  const [chatBubbleStyle, setBubbleState] = useState<ChatBubbleStyle>("glass");
  const [chatSheet, setSheetState] = useState<ChatSheet>("off");
  const [systemMode, setSystemMode] = useState<ThemeMode>(() => systemThemeMode());

  useLayoutEffect(() => {
    setPreference(readThemePreference());
    const bubbles = readChatBubbleStyle();
    const sheet = readChatSheet();
    setBubbleState(bubbles);
    setSheetState(sheet);
    applyChatBubbleStyle(bubbles);
    applyChatSheet(sheet);
  }, []);

  // Only a "system" preference follows the system's colour scheme.
  useEffect(() => {
    if (preference !== "system") return;
    let query: MediaQueryList;
    try {
      query = window.matchMedia(DARK_SCHEME_QUERY);
    } catch {
      return;
    }
    setSystemMode(query.matches ? "dark" : "light");
    const onChange = (e: MediaQueryListEvent) => setSystemMode(e.matches ? "dark" : "light");
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, [preference]);

  // Another window changed the theme: web storage tells every other page.
  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === THEME_CONFIG.modeStorageKey) setPreference(readThemePreference());
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  const mode: ThemeMode = preference === "system" ? systemMode : resolveThemeMode(preference);

  useLayoutEffect(() => {
    applyThemeMode(mode);
  }, [mode]);

  const setMode = useCallback((value: ThemePreference | string) => setPreference(saveThemePreference(value)), []);
  const setChatBubbleStyle = useCallback((value: string) => setBubbleState(saveChatBubbleStyle(value)), []);
  const setChatSheet = useCallback((value: string) => setSheetState(saveChatSheet(value)), []);

  const value = useMemo<ThemeContextValue>(
    () => ({ mode, preference, isDark: mode === "dark", chatBubbleStyle, chatSheet, setMode, setChatBubbleStyle, setChatSheet }),
    [mode, preference, chatBubbleStyle, chatSheet, setMode, setChatBubbleStyle, setChatSheet],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useTheme needs a ThemeProvider");
  return value;
}
