// The twelve fluted-glass looks; the picker's thumbnails read the same table.

export type FlutedFit = "Cover" | "Contain";
export type FlutedPattern = "Lines" | "Irregular" | "Wave" | "Zigzag";
export type FlutedShape = "Prism" | "Lens" | "Contour";

export interface FlutedPreset {
  media: string;
  fit: FlutedFit;
  scale: number;
  resolution: number;
  pattern: FlutedPattern;
  size: number;
  angle: number;
  distortion: number;
  refraction: number;
  shape: FlutedShape;
  profileExponent: number;
  highlights: number;
  shadows: number;
  lightOffset?: number;
  blur: number;
  grainMixing: number;
  grainOverlay: number;
  edgeSoftness: number;
  edges: number;
  speed: number;
  contentX?: number;
  contentY?: number;
  shiftX?: number;
  shiftY?: number;
  maskToImage?: boolean;
}

/** What every preset is laid over. */
export const FLUTED_GLASS_BASE = {
  baseThickness: 0.005,
  tint: "#FFFFFF",
  shade: "#000000",
  background: "#000000",
  maxPixelRatio: 1.5,
  contentX: 0,
  contentY: 0,
  shiftX: 0,
  shiftY: 0,
  lightOffset: 0,
  maskToImage: false,
} as const;

export type FlutedSettings = typeof FLUTED_GLASS_BASE & Required<FlutedPreset> & { maxPixelRatio: number };

type Framing = Pick<FlutedPreset, "media" | "fit" | "scale" | "resolution" | "pattern" | "size" | "angle" | "speed">;
type Glass = Pick<
  FlutedPreset,
  "shape" | "distortion" | "refraction" | "profileExponent" | "highlights" | "shadows" | "blur" | "grainMixing" | "grainOverlay" | "edgeSoftness" | "edges"
>;

function framing(
  media: string,
  fit: FlutedFit,
  scale: number,
  resolution: number,
  pattern: FlutedPattern,
  size: number,
  angle: number,
  speed: number,
): Framing {
  return { media, fit, scale, resolution, pattern, size, angle, speed };
}

function glass(
  shape: FlutedShape,
  distortion: number,
  refraction: number,
  profileExponent: number,
  highlights: number,
  shadows: number,
  blur: number,
  grainMixing: number,
  grainOverlay: number,
  edgeSoftness: number,
  edges: number,
): Glass {
  return { shape, distortion, refraction, profileExponent, highlights, shadows, blur, grainMixing, grainOverlay, edgeSoftness, edges };
}

const GLASS_3 = glass("Contour", 1.28, 20, 3.4, 0.7, 0.88, 0.33, 0, 0, 1, 1);

/** Presets 1 to 12 at indexes 0 to 11. */
export const FLUTED_PRESETS: readonly FlutedPreset[] = [
  { ...framing("/backdrop/preset-1.jpg", "Contain", 1.4, 2, "Wave", 0.95, -35, 0.2), ...glass("Contour", 1.11, 5.6, 2.7, 0.45, 0.29, 0.32, 0.05, 0.05, 1, 1) },
  { ...framing("/backdrop/preset-2.jpg", "Contain", 2.1, 1, "Wave", 0.95, -22, 0.1), ...glass("Prism", 1.35, 13.7, 1.8, 0.39, 0, 0, 0, 0, 0, 1) },
  { ...framing("/backdrop/preset-3.jpg", "Contain", 1.3, 1, "Irregular", 0.93, -22, 0.1), ...GLASS_3 },
  { ...framing("/backdrop/preset-4.jpg", "Contain", 3, 1, "Zigzag", 0.92, -61, 0.1), ...glass("Lens", 0.49, 12.4, 1, 0.41, 0, 0, 0.14, 0.02, 0, 0) },
  { ...framing("/backdrop/preset-5.jpg", "Cover", 1, 2, "Wave", 0.99, -21, 0.2), ...glass("Prism", 1.11, 5.6, 2, 0.2, 0, 0.15, 0, 0, 0.29, 1) },
  { ...framing("/backdrop/preset-6.jpg", "Cover", 2.2, 1, "Wave", 0.94, 73, 0.2), ...glass("Prism", 1.08, 6.7, 1, 0.95, 0, 0.22, 0, 0, 0.27, 0.5) },
  {
    ...framing("/backdrop/preset-7.jpg", "Cover", 1.2, 1, "Lines", 0.96, -143, 0.1),
    ...glass("Contour", 0.77, 7.2, 1, 0.5, 0.15, 0.2, 0, 0, 1, 1),
    lightOffset: -0.01,
  },
  {
    ...framing("/backdrop/preset-8.jpg", "Cover", 1.3, 1, "Irregular", 0.93, -111, 0.1),
    ...glass("Prism", 0.77, 7.2, 1, 0.5, 0.18, 0.44, 0, 0, 1, 1),
    lightOffset: -0.01,
  },
  { ...framing("/backdrop/preset-9.jpg", "Cover", 1, 1, "Wave", 0.98, 73, 0.2), ...glass("Prism", 1.11, 5.6, 1, 0.91, 0, 0.35, 0, 0, 0.26, 1) },
  { ...framing("/backdrop/preset-10.png", "Cover", 1.6, 1, "Lines", 0.88, 28, 0.3), ...glass("Contour", 2, 8.9, 1, 0.51, 0, 0, 0, 0, 0, 0) },
  { ...framing("/backdrop/preset-2.jpg", "Contain", 1.3, 1, "Irregular", 0.93, -22, 0.1), ...GLASS_3 },
  {
    ...framing("/backdrop/fluted.mp4", "Cover", 1, 1, "Irregular", 0.96, -145, 0.3),
    ...glass("Contour", 2, 20, 2.1, 0, 0, 0.23, 0, 0.05, 1, 1),
    lightOffset: 0.04,
    contentX: -0.04,
    contentY: -0.08,
    shiftX: -0.07,
    shiftY: 0.09,
    maskToImage: true,
  },
];

/** The preset of a number 1 to 12; the first one for anything else. */
export function flutedPreset(n: number): FlutedPreset {
  return FLUTED_PRESETS[n - 1] ?? FLUTED_PRESETS[0];
}

/** The glass base overlaid by a preset, with the pixel-ratio cap. */
export function flutedSettings(preset: FlutedPreset): FlutedSettings {
  const merged = { ...FLUTED_GLASS_BASE, ...preset };
  return { ...merged, maxPixelRatio: Math.min(preset.resolution, FLUTED_GLASS_BASE.maxPixelRatio) } as FlutedSettings;
}

export const FLUTED_VIDEO_POSTER = "/backdrop/fluted-poster.jpg";

export function isVideoUrl(url: string): boolean {
  return /\.(mp4|webm|ogg|mov)([?#].*)?$/i.test(url) || url.includes("video");
}

export function patternCode(pattern: string): number {
  return { Lines: 1, Irregular: 2, Wave: 3, Zigzag: 4 }[pattern] ?? 1;
}

export function shapeCode(shape: string): number {
  return { Prism: 1, Lens: 2, Contour: 3 }[shape] ?? 1;
}

export function fitCode(fit: string): number {
  return fit === "Contain" ? 1 : 0;
}
