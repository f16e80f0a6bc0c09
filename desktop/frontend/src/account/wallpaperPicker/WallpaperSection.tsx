// The account hub's wallpaper picker: a carousel of six categories, two chips, a grid of every preset
// and the crop editor of the user's own image. Every choice goes through the wallpaper store and shows
// at once behind the hub.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { createPortal } from "react-dom";
import { useLocale } from "../../i18n/locale";
import type { LocaleStrings } from "../../i18n/types";
import {
  flutedPresetNumber,
  hydrateWallpaper,
  isFlutedWallpaperPreset,
  resetWallpaper,
  selectCustomWallpaper,
  setCustomWallpaper,
  setWallpaperPreset,
  useWallpaper,
  WALLPAPER_PRESETS,
  type WallpaperPreset,
} from "../../look/wallpaper/wallpaperStore";
import { browserPhotoMedia, type PhotoMedia } from "../avatarPicker";
import { WallpaperCard, type CardSubject } from "./WallpaperCard";
import { WallpaperCropEditor, type CropOutcome, type CropSource } from "./WallpaperCropEditor";
import {
  actionFor,
  CAROUSEL_STEP,
  CARD_WIDTH,
  CATEGORIES,
  categoryIndex,
  cardEmphasis,
  DIALOG_FOCUS_GRACE_MS,
  DRAG_THRESHOLD_PX,
  IMAGE_ACCEPT,
  MAX_VIEWPORT,
  SETTLE_MS,
  settleIndex,
  type Category,
} from "./pickerModel";
import { useModalLayer } from "../../look/modalLayer";
import "./wallpaperPicker.css";

type Notify = (text: string, tone?: "success" | "error") => void;

export interface WallpaperSectionProps {
  notify: Notify;
  /** Reading and cropping pictures; the browser's when absent. */
  media?: PhotoMedia;
}

function presetLabel(preset: WallpaperPreset, t: LocaleStrings): string {
  if (isFlutedWallpaperPreset(preset)) return `${t.accountThemeFluted} ${flutedPresetNumber(preset)}`;
  return { prism: t.accountThemePrism, default: t.accountThemeDefault, v02: t.accountThemeV02, auth: t.accountThemeAuth }[preset as "prism"];
}

function categoryLabel(category: Category, t: LocaleStrings): string {
  if (category === "fluted") return t.accountThemeFluted;
  if (category === "custom") return t.accountThemeUpload;
  return presetLabel(category, t);
}

/** Scrolls the strip; an engine without scrollTo (the test DOM) jumps. */
function scrollStrip(strip: HTMLElement, left: number, smooth: boolean): void {
  if (typeof strip.scrollTo === "function") strip.scrollTo({ left, behavior: smooth ? "smooth" : "auto" });
  else strip.scrollLeft = left;
}

interface CarouselProps {
  current: Category;
  resync: number;
  subjects: Record<Category, CardSubject>;
  labels: Record<Category, string>;
  onChoose: (category: Category, pressed: boolean) => void;
}

function Carousel({ current, resync, subjects, labels, onChoose }: CarouselProps) {
  const strip = useRef<HTMLDivElement | null>(null);
  const [viewport, setViewport] = useState(MAX_VIEWPORT);
  const [offset, setOffset] = useState(0);
  const [dragging, setDragging] = useState(false);
  // Where a scroll of ours is headed, while it runs: its settling is no choice of the user's.
  const programmatic = useRef<number | null>(null);
  const aligned = useRef(false);
  const settle = useRef<ReturnType<typeof setTimeout> | null>(null);
  const drag = useRef<{ id: number; x: number; left: number; moved: boolean } | null>(null);
  const swallowClick = useRef(false);
  const choose = useRef(onChoose);
  choose.current = onChoose;

  useLayoutEffect(() => {
    const el = strip.current?.parentElement;
    if (!el) return;
    const measure = () => {
      const w = el.getBoundingClientRect().width;
      setViewport(w > 0 ? Math.min(MAX_VIEWPORT, w) : MAX_VIEWPORT);
    };
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, []);

  const scrollToIndex = useCallback((index: number, smooth: boolean) => {
    const el = strip.current;
    if (!el) return;
    const target = index * CAROUSEL_STEP;
    if (Math.abs(el.scrollLeft - target) <= 2) return;
    programmatic.current = target;
    scrollStrip(el, target, smooth);
    setOffset(target);
  }, []);

  // Follow the store: the first alignment is instant, every later one smooth.
  useEffect(() => {
    scrollToIndex(CATEGORIES.indexOf(current), aligned.current);
    aligned.current = true;
  }, [current, resync, scrollToIndex]);

  useEffect(() => () => void (settle.current !== null && clearTimeout(settle.current)), []);

  // The wheel's vertical travel scrolls sideways; the listener must be active to keep the page still.
  useEffect(() => {
    const el = strip.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      el.scrollLeft += e.deltaY !== 0 ? e.deltaY : e.deltaX;
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, []);

  const onScroll = () => {
    const el = strip.current;
    if (!el) return;
    setOffset(el.scrollLeft);
    if (settle.current !== null) clearTimeout(settle.current);
    settle.current = setTimeout(() => {
      settle.current = null;
      if (drag.current?.moved) return;
      // Our own scroll coming to rest only ends its mark, wherever a slow frame left it.
      if (programmatic.current !== null) {
        programmatic.current = null;
        return;
      }
      const index = settleIndex(el.scrollLeft);
      choose.current(CATEGORIES[index], false);
    }, SETTLE_MS);
  };

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || !strip.current) return;
    drag.current = { id: e.pointerId, x: e.clientX, left: strip.current.scrollLeft, moved: false };
  };
  const onPointerMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    const el = strip.current;
    if (!d || !el) return;
    const dx = e.clientX - d.x;
    if (!d.moved) {
      if (Math.abs(dx) < DRAG_THRESHOLD_PX) return;
      d.moved = true;
      programmatic.current = null;
      el.setPointerCapture?.(d.id);
      setDragging(true);
    }
    el.scrollLeft = d.left - dx;
    setOffset(el.scrollLeft);
  };
  const onPointerUp = () => {
    const d = drag.current;
    drag.current = null;
    const el = strip.current;
    if (!d?.moved || !el) return;
    setDragging(false);
    swallowClick.current = true;
    const index = settleIndex(el.scrollLeft);
    programmatic.current = index * CAROUSEL_STEP;
    scrollStrip(el, index * CAROUSEL_STEP, true);
    setOffset(index * CAROUSEL_STEP);
    choose.current(CATEGORIES[index], false);
  };

  const inset = (viewport - CARD_WIDTH) / 2;
  return (
    <div className="wp-carousel" style={{ maxWidth: MAX_VIEWPORT }}>
      <div
        ref={strip}
        className={dragging ? "wp-strip wp-strip-dragging" : "wp-strip"}
        data-testid="wallpaper-strip"
        style={{ width: viewport, paddingLeft: inset, paddingRight: inset }}
        onScroll={onScroll}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onClickCapture={(e) => {
          // The click that ends a drag is not a press on the card under the pointer.
          if (!swallowClick.current) return;
          swallowClick.current = false;
          e.stopPropagation();
          e.preventDefault();
        }}
      >
        {CATEGORIES.map((category, i) => {
          const { scale, opacity } = cardEmphasis(i * CAROUSEL_STEP - offset);
          return (
            <button
              key={category}
              type="button"
              className="wp-strip-card"
              data-category={category}
              aria-label={labels[category]}
              aria-current={category === current ? "true" : undefined}
              style={{ transform: `scale(${scale})`, opacity }}
              onClick={() => {
                if (strip.current) {
                  programmatic.current = i * CAROUSEL_STEP;
                  scrollStrip(strip.current, i * CAROUSEL_STEP, true);
                  setOffset(i * CAROUSEL_STEP);
                }
                choose.current(category, true);
              }}
            >
              <WallpaperCard subject={subjects[category]} />
            </button>
          );
        })}
      </div>
    </div>
  );
}

function PresetGrid({
  t,
  selected,
  onChoose,
  onClose,
}: {
  t: LocaleStrings;
  selected: WallpaperPreset;
  onChoose: (p: WallpaperPreset) => void;
  onClose: () => void;
}) {
  // Over the account hub: it takes Escape and the focus before the hub does.
  const box = useRef<HTMLDivElement>(null);
  useModalLayer(true, box, { holdFocus: true, onEscape: onClose });
  return createPortal(
    <div ref={box} className="wp-grid-layer" role="dialog" aria-modal="true" aria-label={t.accountThemeFondos} tabIndex={-1}>
      <div className="wp-grid-head">
        <button type="button" className="wp-round" aria-label={t.accountThemeFondos} onClick={onClose}>
          ←
        </button>
        <h2 className="wp-grid-title">{t.accountThemeFondos}</h2>
      </div>
      <div className="wp-grid" role="radiogroup" aria-label={t.accountThemeFondos}>
        {WALLPAPER_PRESETS.map((preset) => (
          <button
            key={preset}
            type="button"
            role="radio"
            aria-checked={preset === selected}
            className={preset === selected ? "wp-grid-item wp-grid-item-selected" : "wp-grid-item"}
            data-preset={preset}
            onClick={() => onChoose(preset)}
          >
            <span className="wp-grid-frame">
              <WallpaperCard subject={{ preset }} />
            </span>
            <span className="wp-grid-label">{presetLabel(preset, t)}</span>
          </button>
        ))}
      </div>
    </div>,
    document.body,
  );
}

export function WallpaperSection({ notify, media = browserPhotoMedia }: WallpaperSectionProps) {
  const { locale: t } = useLocale();
  const wallpaper = useWallpaper();
  const [resync, setResync] = useState(0);
  const [gridOpen, setGridOpen] = useState(false);
  const [cropSource, setCropSource] = useState<CropSource | null>(null);
  const choosing = useRef(false);
  // Between opening the file dialog and its change or cancel.
  const dialogOpen = useRef(false);
  const fileUrl = useRef<string | null>(null);
  const input = useRef<HTMLInputElement | null>(null);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    void hydrateWallpaper();
    return () => {
      live.current = false;
      if (fileUrl.current) URL.revokeObjectURL(fileUrl.current);
      fileUrl.current = null;
    };
  }, []);

  const again = useCallback(() => {
    if (live.current) setResync((n) => n + 1);
  }, []);
  const failed = useCallback(() => {
    notify(t.accountToastPhotoFailed, "error");
    again();
  }, [notify, t, again]);

  const chooseImage = () => {
    if (choosing.current) return;
    // Without a user's gesture (a swipe settling in a timer) the browser opens no dialog and sends
    // neither change nor cancel, so the choice would never end.
    if (navigator.userActivation?.isActive === false) return again();
    choosing.current = true;
    dialogOpen.current = true;
    input.current?.click();
  };

  const fileChosen = async (file: File | undefined) => {
    dialogOpen.current = false;
    if (!file) {
      choosing.current = false;
      again();
      return;
    }
    if (fileUrl.current) URL.revokeObjectURL(fileUrl.current);
    const uri = URL.createObjectURL(file);
    fileUrl.current = uri;
    try {
      const size = await media.readSize(uri);
      if (!live.current) return;
      setCropSource({ uri, width: size.width, height: size.height });
    } catch {
      failed();
    } finally {
      choosing.current = false;
    }
  };

  const cropEnded = async (outcome: CropOutcome) => {
    setCropSource(null);
    if (outcome.kind === "cancelled") return again();
    if (outcome.kind === "error") return failed();
    try {
      await setCustomWallpaper(outcome.blob);
    } catch {
      failed();
    }
  };

  // A dialog closed without a file: the carousel goes back to the current choice.
  const cancelled = useRef<() => void>(() => undefined);
  cancelled.current = () => void fileChosen(undefined);
  useEffect(() => {
    const el = input.current;
    if (!el) return;
    const onCancel = () => cancelled.current();
    el.addEventListener("cancel", onCancel);
    return () => el.removeEventListener("cancel", onCancel);
  }, []);

  // Not every engine sends cancel when the dialog is dismissed, but the window gets its focus back.
  // The change of a chosen file may come just after the focus, so the dialog is given a moment first.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onFocus = () => {
      if (!dialogOpen.current) return;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        if (dialogOpen.current) cancelled.current();
      }, DIALOG_FOCUS_GRACE_MS);
    };
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("focus", onFocus);
      if (timer !== null) clearTimeout(timer);
    };
  }, []);

  const onChoose = (category: Category, pressed: boolean) => {
    const action = actionFor(category, wallpaper, pressed);
    if (action.kind === "preset") void setWallpaperPreset(action.preset);
    else if (action.kind === "select-custom") void selectCustomWallpaper();
    else chooseImage();
  };

  const customCurrent = wallpaper.kind === "custom";
  const current = CATEGORIES[categoryIndex(wallpaper.kind)];
  const flutedShown = isFlutedWallpaperPreset(wallpaper.kind) ? (wallpaper.kind as WallpaperPreset) : "fluted-1";
  const subjects: Record<Category, CardSubject> = {
    fluted: { preset: flutedShown },
    prism: { preset: "prism" },
    default: { preset: "default" },
    v02: { preset: "v02" },
    auth: { preset: "auth" },
    custom: { custom: wallpaper.customUri },
  };
  const labels = Object.fromEntries(CATEGORIES.map((c) => [c, categoryLabel(c, t)])) as Record<Category, string>;
  const titleId = "wp-section-title";
  return (
    <section className="wp-section" aria-labelledby={titleId}>
      <header className="wp-head">
        <div>
          <h2 className="wp-title" id={titleId}>
            {t.accountThemePreviewTitle}
          </h2>
          <p className="wp-lead">{t.accountThemePreviewHelper}</p>
        </div>
        <button type="button" className="wp-round" aria-label={t.accountThemeReset} title={t.accountThemeReset} onClick={() => void resetWallpaper()}>
          <svg viewBox="0 0 24 24" width="16" height="16" aria-hidden="true">
            <path d="M4 12a8 8 0 1 0 2.4-5.7M4 4v4h4" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
          </svg>
        </button>
      </header>
      <Carousel current={current} resync={resync} subjects={subjects} labels={labels} onChoose={onChoose} />
      <div className="wp-chips" role="radiogroup" aria-labelledby={titleId}>
        <button type="button" role="radio" aria-checked={!customCurrent} aria-label={t.accountThemeChip} className="wp-chip" onClick={() => setGridOpen(true)}>
          <span className="wp-chip-preview">
            <WallpaperCard subject={{ preset: wallpaper.preset }} width={78} />
          </span>
          <span className="wp-chip-label">{t.accountThemeChip}</span>
        </button>
        <button type="button" role="radio" aria-checked={customCurrent} aria-label={t.accountThemeUpload} className="wp-chip" onClick={chooseImage}>
          <span className="wp-chip-preview">
            {wallpaper.customUri ? (
              <img className="wp-cover" src={wallpaper.customUri} alt="" />
            ) : (
              <span className="wp-chip-empty">
                <span className="wp-preview wp-prism" />
                <span className="wp-chip-veil">+</span>
              </span>
            )}
          </span>
          <span className="wp-chip-label">{t.accountThemeUpload}</span>
        </button>
      </div>
      <input
        ref={input}
        type="file"
        accept={IMAGE_ACCEPT}
        data-chooser-title={t.accountThemeFondos}
        hidden
        data-testid="wallpaper-file-input"
        onChange={(e) => {
          const file = e.target.files?.[0];
          // The same file chosen again is a new choice.
          e.target.value = "";
          void fileChosen(file);
        }}
      />
      {gridOpen && (
        <PresetGrid
          t={t}
          selected={wallpaper.preset}
          onClose={() => setGridOpen(false)}
          onChoose={(preset) => {
            void setWallpaperPreset(preset);
            setGridOpen(false);
          }}
        />
      )}
      {cropSource && (
        <WallpaperCropEditor
          source={cropSource}
          media={media}
          cancelText={t.accountThemeCropCancel}
          doneText={t.accountThemeCropDone}
          onEnd={(o) => void cropEnded(o)}
        />
      )}
    </section>
  );
}
