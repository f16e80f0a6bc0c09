// The prism scene's motion, apart from React and the GPU: intro, camera, and the star field.

export const PRISM_INTRO_SECONDS = 1.5;
export const PRISM_START_SCALE = 0.88;
export const PRISM_SPIN = 0.06;
export const PRISM_TILT = 0.035;

export const CAMERA_HOME = { x: 0, y: 0.08, z: 18 } as const;
const ORBIT_AMPLITUDE = 0.06;
const ORBIT_SPEED = 0.08;
const PARALLAX = 0.18;
const SMOOTHING = 0.04;

export const STAR_COUNT = 320;
export const STAR_MIN_RADIUS = 3;
export const STAR_MAX_RADIUS = 8.2;
export const STAR_BASE_SIZE = 0.026;
const STAR_MIN_SIZE = 0.016;
const STAR_MAX_SIZE = 0.038;
export const STAR_OPACITY = 0.55;
const WARM_SHARE = 0.07;
const DRIFT = 0.03;
export const STAR_SPIN = 0.016;
const DRIFT_RATE = 6;
export const COOL_STAR: readonly [number, number, number] = [0.72, 0.8, 0.92];
export const WARM_STAR: readonly [number, number, number] = [1, 89 / 255, 0];

/** The intro's eased value after `seconds`; complete at once under reduced motion. */
export function prismIntro(seconds: number, reducedMotion: boolean): number {
  const p = reducedMotion ? 1 : Math.min(1, Math.max(0, seconds) / PRISM_INTRO_SECONDS);
  return 1 - (1 - p) ** 3;
}

export function prismScale(intro: number): number {
  return PRISM_START_SCALE + (1 - PRISM_START_SCALE) * intro;
}

export interface Pointer {
  x: number;
  y: number;
}

/** The pointer's place over the window, from −1 to 1 on both axes (y downward). */
export function pointerTarget(clientX: number, clientY: number, width: number, height: number): Pointer {
  return { x: (clientX / Math.max(1, width)) * 2 - 1, y: (clientY / Math.max(1, height)) * 2 - 1 };
}

/** One frame of the camera: the smoothed pointer moves towards the target; the camera follows it and the orbit. */
export function cameraStep(
  sceneTime: number,
  smoothed: Pointer,
  target: Pointer,
  reducedMotion: boolean,
): { position: [number, number, number]; smoothed: Pointer } {
  let dx = 0;
  let dy = 0;
  let next = smoothed;
  if (!reducedMotion) {
    dx = Math.sin(sceneTime * ORBIT_SPEED) * ORBIT_AMPLITUDE;
    dy = Math.cos(sceneTime * ORBIT_SPEED * 0.9) * ORBIT_AMPLITUDE * 0.5;
    next = { x: smoothed.x + (target.x - smoothed.x) * SMOOTHING, y: smoothed.y + (target.y - smoothed.y) * SMOOTHING };
  }
  return {
    position: [CAMERA_HOME.x + dx + next.x * PARALLAX, CAMERA_HOME.y + dy - next.y * PARALLAX * 0.55, CAMERA_HOME.z],
    smoothed: next,
  };
}

export interface StarField {
  positions: Float32Array;
  colors: Float32Array;
  /** Each point's size as a factor of the base size. */
  sizes: Float32Array;
  velocities: Float32Array;
}

/** The field, built once from a source of uniform numbers in [0, 1). */
export function buildStarField(random: () => number): StarField {
  const positions = new Float32Array(STAR_COUNT * 3);
  const colors = new Float32Array(STAR_COUNT * 3);
  const sizes = new Float32Array(STAR_COUNT);
  const velocities = new Float32Array(STAR_COUNT * 3);
  for (let i = 0; i < STAR_COUNT; i += 1) {
    const azimuth = 2 * Math.PI * random();
    const polar = Math.acos(2 * random() - 1);
    const radius = STAR_MIN_RADIUS + random() * (STAR_MAX_RADIUS - STAR_MIN_RADIUS);
    positions[i * 3] = radius * Math.sin(polar) * Math.cos(azimuth);
    positions[i * 3 + 1] = radius * Math.cos(polar);
    positions[i * 3 + 2] = radius * Math.sin(polar) * Math.sin(azimuth);
    const color = i / STAR_COUNT < WARM_SHARE ? WARM_STAR : COOL_STAR;
    colors.set(color, i * 3);
    const size = STAR_MIN_SIZE + random() ** 1.6 * (STAR_MAX_SIZE - STAR_MIN_SIZE);
    sizes[i] = size / STAR_BASE_SIZE;
    for (let k = 0; k < 3; k += 1) velocities[i * 3 + k] = (random() * 2 - 1) * (DRIFT / 2);
  }
  return { positions, colors, sizes, velocities };
}

/** Moves every star by its drift; strays beyond the shell are pulled in, ones too near pushed out. */
export function driftStars(positions: Float32Array, velocities: Float32Array, dt: number): void {
  const far = STAR_MAX_RADIUS * 1.04;
  const near = STAR_MIN_RADIUS * 0.92;
  for (let i = 0; i < positions.length; i += 3) {
    let x = positions[i] + velocities[i] * dt * DRIFT_RATE;
    let y = positions[i + 1] + velocities[i + 1] * dt * DRIFT_RATE;
    let z = positions[i + 2] + velocities[i + 2] * dt * DRIFT_RATE;
    const r = Math.hypot(x, y, z);
    const k = r > far ? 0.97 : r < near ? 1.015 : 1;
    x *= k;
    y *= k;
    z *= k;
    positions[i] = x;
    positions[i + 1] = y;
    positions[i + 2] = z;
  }
}

export function starOpacity(intro: number): number {
  return STAR_OPACITY * (0.2 + 0.8 * intro);
}

/** A small seeded generator, so a field can be rebuilt the same in tests. */
export function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
