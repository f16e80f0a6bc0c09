// The picker's geometry and its choices, apart from the components so that the rules read in one place.
import {
  DEFAULT_FLUTED_PRESET,
  isFlutedWallpaperPreset,
  type WallpaperKind,
  type WallpaperPreset,
  type WallpaperState,
} from "../../look/wallpaper/wallpaperStore";

export const CATEGORIES = ["fluted", "prism", "default", "v02", "auth", "custom"] as const;
export type Category = (typeof CATEGORIES)[number];

export const CARD_WIDTH = 280;
export const CARD_GAP = 16;
export const CAROUSEL_STEP = CARD_WIDTH + CARD_GAP;
export const MAX_VIEWPORT = 420;
export const DRAG_THRESHOLD_PX = 8;
export const SETTLE_MS = 120;
/** How long after the window's focus returns a file dialog's change may still arrive. */
export const DIALOG_FOCUS_GRACE_MS = 1000;
/** The main window's default width: the mock-up is drawn at this width's proportions. */
export const REFERENCE_WIDTH = 1225;
export const IMAGE_ACCEPT = "image/jpeg,image/png,image/webp,image/*";

export function categoryOf(kind: WallpaperKind): Category {
  if (isFlutedWallpaperPreset(kind)) return "fluted";
  return kind as Category;
}

export const categoryIndex = (kind: WallpaperKind) => CATEGORIES.indexOf(categoryOf(kind));

/** The card nearest the centre for a scroll offset: half a step rounds up. */
export function settleIndex(offset: number): number {
  return Math.min(CATEGORIES.length - 1, Math.max(0, Math.round(offset / CAROUSEL_STEP)));
}

/** A card `distance` px from the viewport's centre: smaller and fainter up to one step away. */
export function cardEmphasis(distance: number): { scale: number; opacity: number } {
  const v = Math.min(1, Math.abs(distance) / CAROUSEL_STEP);
  return { scale: 1 - 0.12 * v, opacity: 1 - 0.45 * v };
}

export type PickerAction = { kind: "preset"; preset: WallpaperPreset } | { kind: "select-custom" } | { kind: "choose-image" };

/** What choosing a category does with the store as it is; `pressed` tells a press from a swipe. */
export function actionFor(category: Category, state: Pick<WallpaperState, "kind" | "customUri">, pressed: boolean): PickerAction {
  switch (category) {
    case "fluted":
      return { kind: "preset", preset: isFlutedWallpaperPreset(state.kind) ? (state.kind as WallpaperPreset) : DEFAULT_FLUTED_PRESET };
    case "custom":
      if (state.kind === "custom" && pressed) return { kind: "choose-image" };
      return state.customUri !== null ? { kind: "select-custom" } : { kind: "choose-image" };
    default:
      return { kind: "preset", preset: category };
  }
}
