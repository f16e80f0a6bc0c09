// The wave glow that both renderings of the orb draw: its settings, the boost that voice gives it, and
// the fragment program. The colour is written premultiplied, with alpha the largest channel, so the
// glow needs no blending of its own over a transparent page.

export interface WavePreset {
  accentColor: readonly [number, number, number];
  intensity: number;
  vignette: number;
  glowSoftness: number;
  chromatic: number;
  offsetY: number;
  xScale: number;
  yScale: number;
  distortion: number;
  /** Added to the time on every drawn frame. */
  speed: number;
}

export const ORB_WAVE_PRESET: WavePreset = {
  accentColor: [223 / 255, 75 / 255, 44 / 255],
  intensity: 1.4,
  vignette: 0.5,
  glowSoftness: 0.32,
  chromatic: 0.06,
  offsetY: 0,
  xScale: 0.9,
  yScale: 0.5,
  distortion: 0.025,
  speed: 0.005,
};

/** What one unit of motion adds; the other settings are not boosted. */
export const MOTION_BOOST = { speed: 0.035, yScale: 0.28, distortion: 0.03, intensity: 0.55 } as const;

export type BoostedWave = Pick<WavePreset, "speed" | "yScale" | "distortion" | "intensity">;

export function applyMotionBoost(preset: WavePreset, motion: number): BoostedWave {
  const m = Number.isFinite(motion) ? motion : 0;
  return {
    speed: preset.speed + MOTION_BOOST.speed * m,
    yScale: preset.yScale + MOTION_BOOST.yScale * m,
    distortion: preset.distortion + MOTION_BOOST.distortion * m,
    intensity: preset.intensity + MOTION_BOOST.intensity * m,
  };
}

/** The holder's number, 0 when there is no holder or no number in it. */
export function motionOf(holder: { current: number | null | undefined } | null | undefined): number {
  const v = holder?.current;
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

export const WAVE_GLOW_UNIFORMS = `
uniform vec2 resolution;
uniform float time;
uniform float xScale;
uniform float yScale;
uniform float distortion;
uniform vec3 accentColor;
uniform float intensity;
uniform float vignette;
uniform float chromatic;
uniform float glowSoftness;
uniform float offsetY;
`;

// The body shared by the flat canvas and the lens scene's wave plane: gl_FragCoord is the pixel of the
// canvas in both, so the same resolution uniform centres it.
export const WAVE_GLOW_BODY = `
float glowOf(float v) {
  return pow(clamp(glowSoftness / (abs(v) + 0.18 * glowSoftness), 0.0, 1.0), 2.4);
}
float waveAt(vec2 p, float shift, float t) {
  return p.y + sin((p.x + shift + t) * xScale) * yScale;
}
void main() {
  vec2 p = (gl_FragCoord.xy * 2.0 - resolution) / min(resolution.x, resolution.y);
  p.y += offsetY;
  float radial = length(p);
  float d = radial * distortion;
  float t = time;
  float r = glowOf(waveAt(p, p.x * d * chromatic, t));
  float g = glowOf(waveAt(p, 0.0, t));
  float b = glowOf(waveAt(p, -p.x * d * chromatic, t));
  float w2 = p.y + sin((0.72 * p.x - 0.65 * t) * 0.88 * xScale) * 0.55 * yScale;
  float g2 = glowOf(w2) * 0.26;
  vec3 split = vec3(r, g, b);
  vec3 glow = mix(vec3((r + g + b) / 3.0), split, clamp(3.0 * chromatic, 0.0, 1.0)) + vec3(g2);
  float b1 = pow(0.5 * sin(5.0 * p.x + 2.0 * t) + 0.5, 5.0);
  float b2 = pow(0.5 * cos(4.0 * p.y - 3.0 * t) + 0.5, 4.0);
  vec3 tint = mix(accentColor, vec3(1.0), clamp(b1 + b2, 0.0, 1.0) * 0.85);
  vec3 colour = tint * clamp(glow, 0.0, 1.0) * intensity;
  colour *= 1.0 - smoothstep(0.3 * vignette, 1.05 * vignette, radial);
  float alpha = clamp(max(colour.r, max(colour.g, colour.b)), 0.0, 1.0);
  gl_FragColor = vec4(colour, alpha);
}
`;

export const WAVE_GLOW_FRAGMENT = `precision highp float;\n${WAVE_GLOW_UNIFORMS}${WAVE_GLOW_BODY}`;

export const FLAT_VERTEX = `
attribute vec2 position;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
}
`;

/** Two triangles over the whole clip space. */
export const FULL_SCREEN_TRIANGLES = new Float32Array([-1, -1, 1, -1, -1, 1, 1, -1, -1, 1, 1, 1]);

/** The uniforms as the fragment program receives them, the boost applied. */
export function waveUniforms(preset: WavePreset, motion: number, time: number, width: number, height: number) {
  const boosted = applyMotionBoost(preset, motion);
  return {
    resolution: [width, height] as const,
    time,
    xScale: preset.xScale,
    yScale: boosted.yScale,
    distortion: boosted.distortion,
    accentColor: preset.accentColor,
    intensity: boosted.intensity,
    vignette: preset.vignette,
    chromatic: preset.chromatic,
    glowSoftness: preset.glowSoftness,
    offsetY: preset.offsetY,
  };
}
