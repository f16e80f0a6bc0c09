// A wallpaper card: the preview (never a running 3-D scene), a plus sign for an empty custom card, and
// a mock-up of the program's interface over it.
import type { CSSProperties } from "react";
import { FLUTED_VIDEO_POSTER, flutedPreset, isVideoUrl } from "../../look/wallpaper/flutedPresets";
import { flutedPresetNumber, isImageWallpaperPreset, WALLPAPER_IMAGE_URLS, type WallpaperPreset } from "../../look/wallpaper/wallpaperStore";
import { CARD_WIDTH, REFERENCE_WIDTH } from "./pickerModel";

/** What a card shows: a preset, or the custom card with this run's image (or none). */
export type CardSubject = { preset: WallpaperPreset } | { custom: string | null };

export interface MockupOptions {
  scale: number;
  titleBar: boolean;
  sidebar: boolean;
  composer: boolean;
  composerBottom: number;
}

const px = (n: number) => `${n}px`;

/** The interface's blocks at `scale`; drawn, never interactive. */
export function InterfaceMockup({ scale: s, titleBar, sidebar, composer, composerBottom }: MockupOptions) {
  const bar = Math.max(8, Math.round(44 * s));
  const side = Math.max(22, Math.round(260 * s));
  const circle = Math.max(16, Math.round(96 * s));
  const composerHeight = Math.max(18, Math.round(108 * s));
  const top = titleBar ? bar : 0;
  const left = sidebar ? side : 0;
  const inset = Math.max(4, Math.round(16 * s));
  return (
    <div className="wp-mockup" aria-hidden="true">
      {titleBar && <div className="wp-mock-block" style={{ left: 0, right: 0, top: 0, height: px(bar) }} />}
      {sidebar && <div className="wp-mock-block" style={{ left: 0, top: px(top), bottom: 0, width: px(side) }} />}
      <div className="wp-mock-area" style={{ left: px(left), top: px(top) }}>
        <div className="wp-mock-block wp-mock-circle" style={{ width: px(circle), height: px(circle) }} />
        {composer && (
          <div
            className="wp-mock-block wp-mock-composer"
            style={{
              height: px(composerHeight),
              borderRadius: px(Math.max(6, Math.round(24 * s))),
              width: `min(${px(Math.max(48, Math.round(680 * s)))}, calc(100% - ${px(2 * inset)}))`,
              bottom: px(composerBottom),
            }}
          />
        )}
      </div>
    </div>
  );
}

function flutedStyle(preset: WallpaperPreset): CSSProperties {
  const p = flutedPreset(flutedPresetNumber(preset));
  const image = isVideoUrl(p.media) ? FLUTED_VIDEO_POSTER : p.media;
  return {
    ["--wp-fluted-stripes" as string]: `repeating-linear-gradient(${90 - p.angle}deg, rgba(255,255,255,0.16) 0px, rgba(255,255,255,0) 3px, rgba(0,0,0,0.28) 9px, rgba(255,255,255,0.16) 12px)`,
    ["--wp-fluted-image" as string]: `url("${image}")`,
  };
}

function Preview({ subject }: { subject: CardSubject }) {
  if ("custom" in subject) {
    if (subject.custom) return <img className="wp-preview wp-cover" src={subject.custom} alt="" draggable={false} />;
    return <div className="wp-preview wp-prism" />;
  }
  const { preset } = subject;
  if (isImageWallpaperPreset(preset)) return <img className="wp-preview wp-cover" src={WALLPAPER_IMAGE_URLS[preset]} alt="" draggable={false} />;
  if (preset === "prism") return <div className="wp-preview wp-prism" />;
  return <div className="wp-preview wp-fluted" style={flutedStyle(preset)} data-fluted={preset} />;
}

export function WallpaperCard({ subject, width = CARD_WIDTH }: { subject: CardSubject; width?: number }) {
  const empty = "custom" in subject && !subject.custom;
  return (
    <div className="wp-card" style={{ width: px(width), height: px((width * 5) / 7) }}>
      <Preview subject={subject} />
      {empty && (
        <span className="wp-plus" aria-hidden="true">
          +
        </span>
      )}
      <InterfaceMockup scale={width / REFERENCE_WIDTH} titleBar sidebar composer composerBottom={10} />
    </div>
  );
}
