import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  currentLocaleStrings,
  getLocaleCode,
  LOCALES,
  localeStringsFor,
  PREFERRED_LOCALE_KEY,
  readStoredLocale,
  reloadLocaleForTests,
  setLocaleCode,
  subscribeLocale,
  useLocale,
} from "./locale";

beforeEach(() => {
  localStorage.clear();
  reloadLocaleForTests();
});
afterEach(() => vi.restoreAllMocks());

describe("language chosen at page load", () => {
  it.each([
    [" ES ", "es"],
    ["es-MX", "es"],
    ["EN-gb", "en"],
    ["es", "es"],
    ["fr", "en"],
    ["", "en"],
    ["e", "en"],
  ])("stored %j gives %s", (stored, expected) => {
    localStorage.setItem(PREFERRED_LOCALE_KEY, stored);
    expect(readStoredLocale()).toBe(expected);
  });

  it("falls back to English without a value or when storage throws", () => {
    expect(readStoredLocale()).toBe("en");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readStoredLocale()).toBe("en");
  });

  it("never consults the browser language", () => {
    vi.spyOn(navigator, "language", "get").mockReturnValue("es-ES");
    expect(readStoredLocale()).toBe("en");
  });
});

describe("setLocaleCode and subscribeLocale", () => {
  it("setting the current language writes nothing and notifies nobody", () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    const listener = vi.fn();
    subscribeLocale(listener);
    setLocaleCode("en");
    expect(setItem).not.toHaveBeenCalled();
    expect(listener).not.toHaveBeenCalled();
  });

  it("a change is stored once, then each listener runs once in subscription order", () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    const order: string[] = [];
    const a = () => order.push(`a:${getLocaleCode()}`);
    const b = () => order.push(`b:${getLocaleCode()}`);
    subscribeLocale(a);
    subscribeLocale(b);
    subscribeLocale(a); // the same listener twice is kept once
    setLocaleCode("es");
    expect(setItem.mock.calls).toEqual([[PREFERRED_LOCALE_KEY, "es"]]);
    expect(order).toEqual(["a:es", "b:es"]);
  });

  it("a removed listener is not called again", () => {
    const listener = vi.fn();
    const stop = subscribeLocale(listener);
    setLocaleCode("es");
    stop();
    setLocaleCode("en");
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("a storage that cannot be written still changes the page and notifies", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    const listener = vi.fn();
    subscribeLocale(listener);
    setLocaleCode("es");
    expect(getLocaleCode()).toBe("es");
    expect(listener).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(PREFERRED_LOCALE_KEY)).toBeNull();
  });

  it("ignores codes other than en and es", () => {
    setLocaleCode("fr" as never);
    expect(getLocaleCode()).toBe("en");
  });

  it("localeStringsFor gives a copy, currentLocaleStrings the live table", () => {
    const copy = localeStringsFor("es");
    expect(copy).not.toBe(LOCALES.es);
    expect(copy.greeting).toBe(LOCALES.es.greeting);
    setLocaleCode("es");
    expect(currentLocaleStrings().code).toBe("es");
  });
});

function Probe() {
  const { code, locale, setLocale } = useLocale();
  return (
    <button type="button" data-code={code} onClick={() => setLocale(code === "en" ? "es" : "en")}>
      {locale.orbModeEnter}
    </button>
  );
}

describe("useLocale", () => {
  it("renders again with the other table; a text built earlier keeps its language", () => {
    render(<Probe />);
    const built = currentLocaleStrings().statusReadingFile;
    expect(screen.getByRole("button")).toHaveTextContent("Show orb");
    act(() => screen.getByRole("button").click());
    expect(screen.getByRole("button")).toHaveTextContent("Mostrar orbe");
    expect(screen.getByRole("button")).toHaveAttribute("data-code", "es");
    expect(built).toBe("Reading local file…");
    expect(currentLocaleStrings().statusReadingFile).toBe("Leyendo archivo local…");
  });
});
