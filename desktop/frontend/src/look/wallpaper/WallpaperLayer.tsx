// The wallpaper behind the main window's whole interface. Scenes are chunks of their own, fetched the
// first time they show; nothing but the black base shows while one loads.
import { lazy, Suspense } from "react";
import { flutedPreset } from "./flutedPresets";
import { flutedPresetNumber, isFlutedWallpaperPreset, isImageWallpaperPreset, useWallpaper, WALLPAPER_IMAGE_URLS, type WallpaperState } from "./wallpaperStore";
import "./wallpaper.css";

const FlutedGlassScene = lazy(() => import("./FlutedGlassScene"));
const PrismScene = lazy(() => import("./PrismScene"));

export type WallpaperView = { kind: "image"; src: string } | { kind: "fluted"; preset: number } | { kind: "prism" };

export function chooseWallpaperView(state: Pick<WallpaperState, "kind" | "customUri">): WallpaperView {
  if (state.kind === "custom" && state.customUri !== null) return { kind: "image", src: state.customUri };
  if (isImageWallpaperPreset(state.kind)) return { kind: "image", src: WALLPAPER_IMAGE_URLS[state.kind] };
  if (isFlutedWallpaperPreset(state.kind)) return { kind: "fluted", preset: flutedPresetNumber(state.kind) };
  return { kind: "prism" };
}

export function WallpaperLayer() {
  const state = useWallpaper();
  const view = chooseWallpaperView(state);
  return (
    <div className="background-shader-wrap" aria-hidden="true" data-wallpaper={state.kind}>
      <Suspense fallback={null}>
        {view.kind === "image" && <img className="background-wallpaper" src={view.src} alt="" draggable={false} />}
        {view.kind === "fluted" && <FlutedGlassScene key={view.preset} preset={flutedPreset(view.preset)} />}
        {view.kind === "prism" && <PrismScene />}
      </Suspense>
      <div className="background-veil" />
    </div>
  );
}
