import { act, fireEvent, render, screen } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { setLocaleCode, type LocaleCode } from "../../i18n/locale";
import { en } from "../../i18n/tables";
import { ToastProvider } from "../../look/toast/ToastProvider";
import { trimToastMessage } from "../../look/toast/trimToastMessage";
import type { WallpaperState } from "../../look/wallpaper/wallpaperStore";
import type { PhotoMedia } from "../avatarPicker";
import { WallpaperCropEditor, type CropOutcome } from "./WallpaperCropEditor";
import { WallpaperSection } from "./WallpaperSection";
import { CAROUSEL_STEP, CATEGORIES, cardEmphasis, DIALOG_FOCUS_GRACE_MS, settleIndex, SETTLE_MS } from "./pickerModel";

// The store as the picker sees it: its state and the operations it calls, recorded.
interface FakeStore {
  state: { hydrated: boolean; kind: string; preset: string; customUri: string | null };
  calls: string[];
  listeners: Set<() => void>;
  failStore: boolean;
  set(next: Partial<FakeStore["state"]>): void;
}
const store = vi.hoisted(() => {
  const s: FakeStore = {
    state: { hydrated: true, kind: "v02", preset: "v02", customUri: null },
    calls: [],
    listeners: new Set(),
    failStore: false,
    set(next) {
      s.state = { ...s.state, ...next };
      for (const l of [...s.listeners]) l();
    },
  };
  return s;
});
vi.mock("../../look/wallpaper/wallpaperStore", async (original) => {
  const real = await original<typeof import("../../look/wallpaper/wallpaperStore")>();
  const subscribe = (l: () => void) => (store.listeners.add(l), () => void store.listeners.delete(l));
  return {
    ...real,
    hydrateWallpaper: async () => undefined,
    useWallpaper: () => useSyncExternalStore(subscribe, () => store.state as WallpaperState),
    setWallpaperPreset: async (p: string) => {
      store.calls.push(`preset ${p}`);
      store.set({ kind: p, preset: p });
    },
    selectCustomWallpaper: async () => {
      store.calls.push("select custom");
      store.set({ kind: "custom" });
      return true;
    },
    setCustomWallpaper: async () => {
      store.calls.push("store image");
      if (store.failStore) throw new Error("IndexedDB write failed");
      store.set({ kind: "custom", customUri: "blob:stored" });
    },
    resetWallpaper: async () => void store.calls.push("reset"),
  };
});

class TestPointerEvent extends MouseEvent {
  pointerId: number;
  constructor(type: string, init: MouseEventInit & { pointerId?: number } = {}) {
    super(type, init);
    this.pointerId = init.pointerId ?? 1;
  }
}

function media(over: Partial<PhotoMedia> = {}): PhotoMedia & { crop: ReturnType<typeof vi.fn> } {
  return {
    readSize: async () => ({ width: 3000, height: 2000 }),
    crop: vi.fn(async () => new Blob(["jpeg"])),
    waitForLoad: async () => undefined,
    ...over,
  } as never;
}

let chooserOpened = 0;
beforeAll(() => {
  (window as unknown as { PointerEvent: unknown }).PointerEvent = TestPointerEvent;
});
beforeEach(() => {
  vi.useFakeTimers();
  store.state = { hydrated: true, kind: "v02", preset: "v02", customUri: null };
  store.calls = [];
  store.failStore = false;
  chooserOpened = 0;
  vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
    if (this.type === "file") chooserOpened++;
  });
  URL.createObjectURL = () => "blob:chosen";
  URL.revokeObjectURL = () => undefined;
  Object.assign(window, { innerWidth: 1200, innerHeight: 800 });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function renderSection(m: PhotoMedia = media()) {
  render(
    <ToastProvider>
      <WallpaperSection notify={(text, tone) => ((window as unknown as { __toast?: unknown }).__toast = [text, tone])} media={m} />
    </ToastProvider>,
  );
  const strip = screen.getByTestId("wallpaper-strip");
  // The browser's own scroll event for the picker's alignment, and its settling.
  const settleOwn = () => {
    fireEvent.scroll(strip);
    act(() => void vi.advanceTimersByTime(SETTLE_MS));
  };
  // The strip starts at the first card: only another one needed a scroll of the picker's own.
  if (strip.scrollLeft !== 0) settleOwn();
  const swipeTo = (offset: number) => {
    strip.scrollLeft = offset;
    fireEvent.scroll(strip);
    act(() => void vi.advanceTimersByTime(SETTLE_MS));
  };
  const card = (category: string) => strip.querySelector(`[data-category="${category}"]`) as HTMLElement;
  return { strip, swipeTo, card, settleOwn };
}

const toast = () => (window as unknown as { __toast?: unknown }).__toast;

describe("the carousel's choices", () => {
  it.each([
    ["fluted-7 current, a swipe to the fluted card keeps it", { kind: "fluted-7", preset: "fluted-7" }, 0, ["preset fluted-7"], 0],
    ["prism current, a swipe to the fluted card takes fluted-1", { kind: "prism", preset: "prism" }, 0, ["preset fluted-1"], 0],
    ["settling at 148 px takes the second card", { kind: "v02", preset: "v02" }, 148, ["preset prism"], 0],
    ["a swipe onto custom without an image of this run opens the chooser", { kind: "prism", preset: "prism" }, 5 * CAROUSEL_STEP, [], 1],
    ["a swipe onto custom with one only switches to it", { kind: "prism", preset: "prism", customUri: "blob:run" }, 5 * CAROUSEL_STEP, ["select custom"], 0],
  ])("%s", (_, state, offset, calls, chooser) => {
    store.state = { ...store.state, customUri: null, ...state };
    const { swipeTo } = renderSection();
    swipeTo(offset);
    expect(store.calls).toEqual(calls);
    expect(chooserOpened).toBe(chooser);
  });

  it("a press on the custom card while it is current opens the chooser", () => {
    store.state = { hydrated: true, kind: "custom", preset: "auth", customUri: "blob:run" };
    const { card } = renderSection();
    fireEvent.click(card("custom"));
    expect(chooserOpened).toBe(1);
    expect(store.calls).toEqual([]);
  });

  it.each([
    [-40, 0],
    [147, 0],
    [148, 1],
    [3 * CAROUSEL_STEP + 10, 3],
    [CATEGORIES.length * CAROUSEL_STEP * 2, 5],
  ])("settles offset %d on card %d", (offset, index) => {
    expect(settleIndex(offset)).toBe(index);
  });

  it("draws a card 148 px off centre at scale 0.94 and opacity 0.775", () => {
    expect(cardEmphasis(148)).toEqual({ scale: 0.94, opacity: 0.775 });
    const { strip, card } = renderSection();
    strip.scrollLeft = 148;
    fireEvent.scroll(strip);
    expect(card("prism").style.transform).toBe("scale(0.94)");
    expect(Number(card("prism").style.opacity)).toBeCloseTo(0.775);
    expect(card("fluted").style.transform).toBe("scale(0.94)");
    expect(card("auth").style.transform).toBe("scale(0.88)");
  });

  it("takes a drag under 8 px as a click, and a longer one as a swipe whose click is ignored", () => {
    const { strip, card } = renderSection();
    fireEvent.pointerDown(strip, { button: 0, clientX: 100 });
    fireEvent.pointerMove(strip, { clientX: 107 });
    fireEvent.pointerUp(strip, { clientX: 107 });
    fireEvent.click(card("default"));
    expect(store.calls).toEqual(["preset default"]);
    store.calls = [];
    strip.scrollLeft = 0;
    fireEvent.pointerDown(strip, { button: 0, clientX: 400 });
    fireEvent.pointerMove(strip, { clientX: 395 });
    fireEvent.pointerMove(strip, { clientX: 100 });
    fireEvent.pointerUp(strip, { clientX: 100 });
    fireEvent.click(card("auth"));
    expect(store.calls).toEqual(["preset prism"]);
  });
});

describe("the presets' labels", () => {
  it.each<[LocaleCode, string[], string[]]>([
    ["en", ["Fluted glass 1", "Fluted glass 12", "Prism", "Ember", "Lagoon", "Tide"], ["Fluted glass", "Prism", "Ember", "Lagoon", "Tide", "Upload"]],
    [
      "es",
      ["Vidrio acanalado 1", "Vidrio acanalado 12", "Prism", "Brasa", "Laguna", "Marea"],
      ["Vidrio acanalado", "Prism", "Brasa", "Laguna", "Marea", "Subir"],
    ],
  ])("in %s are names a user reads, on the grid and on the carousel", (code, grid, carousel) => {
    setLocaleCode(code);
    try {
      const { strip } = renderSection();
      expect(Array.from(strip.querySelectorAll("[data-category]"), (c) => c.getAttribute("aria-label"))).toEqual(carousel);
      fireEvent.click(document.querySelector(".wp-chip")!);
      const labels = Array.from(document.querySelectorAll(".wp-grid-label"), (l) => l.textContent);
      expect(labels.length).toBe(16);
      expect([labels[0], labels[11], ...labels.slice(12)]).toEqual(grid);
    } finally {
      setLocaleCode("en");
    }
  });
});

describe("a new image", () => {
  const choose = () => fireEvent.change(screen.getByTestId("wallpaper-file-input"), { target: { files: [new File(["x"], "me.jpg", { type: "image/jpeg" })] } });

  it("an unreadable file shows Failed to upload photo and leaves the wallpaper", async () => {
    renderSection(media({ readSize: async () => Promise.reject(new Error("Failed to load image")) }));
    fireEvent.click(screen.getByRole("radio", { name: en.accountThemeUpload }));
    choose();
    await act(async () => undefined);
    expect(toast()).toEqual([en.accountToastPhotoFailed, "error"]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(store.calls).toEqual([]);
  });

  it("is cropped at the window's size and stored; a failed store shows the notice", async () => {
    const m = media();
    renderSection(m);
    choose();
    await act(async () => undefined);
    fireEvent.click(screen.getByRole("button", { name: en.accountThemeCropDone }));
    await act(async () => undefined);
    expect(m.crop).toHaveBeenCalledWith({
      uri: "blob:chosen",
      imageWidth: 3000,
      imageHeight: 2000,
      frameWidth: 1200,
      frameHeight: 800,
      translateX: 0,
      translateY: 0,
      userScale: 1,
    });
    expect(store.calls).toEqual(["store image"]);
    store.failStore = true;
    choose();
    await act(async () => undefined);
    fireEvent.click(screen.getByRole("button", { name: en.accountThemeCropDone }));
    await act(async () => undefined);
    expect(toast()).toEqual([en.accountToastPhotoFailed, "error"]);
  });
});

describe("a choice of a file that never ends by itself", () => {
  const activation = (isActive: boolean) => Object.defineProperty(navigator, "userActivation", { value: { isActive }, configurable: true });
  afterEach(() => void delete (navigator as { userActivation?: unknown }).userActivation);
  const upload = () => fireEvent.click(screen.getByRole("radio", { name: en.accountThemeUpload }));

  it("a swipe onto custom without a user's gesture opens no dialog, goes back to the current card and leaves the upload usable", () => {
    store.state = { hydrated: true, kind: "prism", preset: "prism", customUri: null };
    const { strip, swipeTo, settleOwn } = renderSection();
    activation(false);
    swipeTo(5 * CAROUSEL_STEP);
    expect(chooserOpened).toBe(0);
    expect(strip.scrollLeft).toBe(CAROUSEL_STEP);
    settleOwn();
    expect(store.calls).toEqual([]);
    activation(true);
    upload();
    expect(chooserOpened).toBe(1);
  });

  it("a dialog dismissed without change or cancel ends when the window has its focus back", async () => {
    store.state = { hydrated: true, kind: "prism", preset: "prism", customUri: null };
    const { strip } = renderSection();
    upload();
    upload();
    expect(chooserOpened).toBe(1);
    strip.scrollLeft = 5 * CAROUSEL_STEP;
    fireEvent.focus(window);
    act(() => void vi.advanceTimersByTime(DIALOG_FOCUS_GRACE_MS));
    expect(strip.scrollLeft).toBe(CAROUSEL_STEP);
    upload();
    expect(chooserOpened).toBe(2);
    // A file whose change comes just after the focus is still taken.
    fireEvent.focus(window);
    fireEvent.change(screen.getByTestId("wallpaper-file-input"), { target: { files: [new File(["x"], "me.jpg", { type: "image/jpeg" })] } });
    await act(async () => undefined);
    act(() => void vi.advanceTimersByTime(DIALOG_FOCUS_GRACE_MS));
    expect(screen.getByRole("button", { name: en.accountThemeCropDone })).toBeInTheDocument();
  });
});

describe("the crop editor", () => {
  it("never uncovers the frame: pan clamped at every zoom, zoom never below 1", async () => {
    // 2000 × 1000 in a 1000 × 800 window: covered at 0.8, a 1600 × 800 box, 300 px of sideways room.
    Object.assign(window, { innerWidth: 1000, innerHeight: 800 });
    const ends: CropOutcome[] = [];
    render(
      <WallpaperCropEditor
        source={{ uri: "blob:x", width: 2000, height: 1000 }}
        media={media()}
        cancelText="Cancel"
        doneText="Set"
        onEnd={(o) => ends.push(o)}
      />,
    );
    const image = screen.getByTestId("wallpaper-crop-image");
    const dialog = screen.getByRole("dialog");
    const view = () => [Number(image.dataset.zoom), Number(image.dataset.panX), Number(image.dataset.panY)];
    fireEvent.pointerDown(dialog, { button: 0, clientX: 500, clientY: 400 });
    fireEvent.pointerMove(dialog, { clientX: 1500, clientY: 900 });
    fireEvent.pointerUp(dialog);
    expect(view()).toEqual([1, 300, 0]);
    for (let i = 0; i < 5; i++) fireEvent.wheel(dialog, { deltaY: 100 });
    expect(view()).toEqual([1, 300, 0]);
    fireEvent.wheel(dialog, { deltaY: -100 });
    const [zoom, x, y] = view();
    expect(zoom).toBeCloseTo(1.08);
    expect(x).toBeCloseTo(300);
    fireEvent.pointerDown(dialog, { button: 0, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(dialog, { clientX: -5000, clientY: -5000 });
    expect(Number(image.dataset.panX)).toBeCloseTo(-(1600 * 1.08 - 1000) / 2);
    expect(Number(image.dataset.panY)).toBeCloseTo(-(800 * 1.08 - 800) / 2);
    expect(y).toBe(0);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(ends).toEqual([{ kind: "cancelled" }]);
  });
});

it("uses the toast text unchanged but for a trailing stop", () => {
  expect(trimToastMessage(en.accountToastPhotoFailed)).toBe("Failed to upload photo");
});
