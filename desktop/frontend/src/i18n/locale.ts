// The page's interface language: chosen once when the page loads, changed only from the
// account settings, remembered in local storage. Each page (main, orb) has its own copy.

import { useSyncExternalStore } from "react";
import { en, es } from "./tables";
import type { LocaleCode, LocaleStrings } from "./types";

export type { LocaleCode, LocaleStrings } from "./types";

export const PREFERRED_LOCALE_KEY = "norwenthal.preferred_locale";
const DEFAULT_LOCALE = "en";

export const LOCALES: Readonly<Record<LocaleCode, LocaleStrings>> = { en, es };

/** First two characters, trimmed and lower-cased; anything but "es" or "en" is not a language. */
export function normalizeLocale(value: unknown): LocaleCode | null {
  if (typeof value !== "string") return null;
  const two = value.trim().toLowerCase().slice(0, 2);
  return two === "es" || two === "en" ? two : null;
}

export function readStoredLocale(): LocaleCode {
  let stored: string | null = null;
  try {
    stored = window.localStorage.getItem(PREFERRED_LOCALE_KEY);
  } catch {
    stored = null;
  }
  return normalizeLocale(stored) ?? (normalizeLocale(DEFAULT_LOCALE) === "es" ? "es" : "en");
}

// The document says which language it is in, so that screen readers speak it and the web view picks
// its hyphenation and quotes by it; the page's file says "en" until the stored choice is read here.
function applyDocumentLanguage(code: LocaleCode): void {
  if (typeof document !== "undefined") document.documentElement.lang = code;
}

let currentCode: LocaleCode = readStoredLocale();
applyDocumentLanguage(currentCode);
const localeListeners = new Set<() => void>();

export function getLocaleCode(): LocaleCode {
  return currentCode;
}

export function setLocaleCode(code: LocaleCode): void {
  // Only the two known codes are ever current; anything else is ignored.
  if (code !== "en" && code !== "es") return;
  if (code === currentCode) return;
  currentCode = code;
  applyDocumentLanguage(code);
  try {
    window.localStorage.setItem(PREFERRED_LOCALE_KEY, code);
  } catch {
    // The change still holds for this page; the next load falls back to what was stored before.
  }
  for (const listener of [...localeListeners]) listener();
}

export function subscribeLocale(listener: () => void): () => void {
  localeListeners.add(listener);
  return () => {
    localeListeners.delete(listener);
  };
}

export function localeStringsFor(code: LocaleCode): LocaleStrings {
  return { ...LOCALES[code] };
}

export function currentLocaleStrings(): LocaleStrings {
  return LOCALES[currentCode];
}

export interface UseLocale {
  code: LocaleCode;
  locale: LocaleStrings;
  setLocale: (code: LocaleCode) => void;
}

const tablesByCode: Record<LocaleCode, LocaleStrings> = { en: localeStringsFor("en"), es: localeStringsFor("es") };

export function useLocale(): UseLocale {
  const code = useSyncExternalStore(subscribeLocale, getLocaleCode, getLocaleCode);
  return { code, locale: tablesByCode[code], setLocale: setLocaleCode };
}

/** For tests: choose the language again as a fresh page load would. */
export function reloadLocaleForTests(): void {
  currentCode = readStoredLocale();
  applyDocumentLanguage(currentCode);
  localeListeners.clear();
}
