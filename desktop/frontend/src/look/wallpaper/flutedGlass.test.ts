import * as THREE from "three";
import { afterEach, describe, expect, test, vi } from "vitest";
import { advanceFlutedTime, flutedBoxSize, flutedPixelRatio, startFlutedGlass, type FlutedGlassHost, type FlutedRenderer } from "./flutedGlass";
import { FLUTED_PRESETS, flutedSettings, isVideoUrl, patternCode, shapeCode, fitCode } from "./flutedPresets";

describe("the twelve presets", () => {
  // N | media | fit | scale | resolution | pattern | size | angle | speed
  const framing = `
    1 preset-1.jpg Contain 1.4 2 Wave 0.95 -35 0.2
    2 preset-2.jpg Contain 2.1 1 Wave 0.95 -22 0.1
    3 preset-3.jpg Contain 1.3 1 Irregular 0.93 -22 0.1
    4 preset-4.jpg Contain 3 1 Zigzag 0.92 -61 0.1
    5 preset-5.jpg Cover 1 2 Wave 0.99 -21 0.2
    6 preset-6.jpg Cover 2.2 1 Wave 0.94 73 0.2
    7 preset-7.jpg Cover 1.2 1 Lines 0.96 -143 0.1
    8 preset-8.jpg Cover 1.3 1 Irregular 0.93 -111 0.1
    9 preset-9.jpg Cover 1 1 Wave 0.98 73 0.2
    10 preset-10.png Cover 1.6 1 Lines 0.88 28 0.3
    11 preset-2.jpg Contain 1.3 1 Irregular 0.93 -22 0.1
    12 fluted.mp4 Cover 1 1 Irregular 0.96 -145 0.3`;
  // N | shape | distortion | refraction | profileExponent | highlights | shadows | blur | grainMixing | grainOverlay | edgeSoftness | edges
  const glass = `
    1 Contour 1.11 5.6 2.7 0.45 0.29 0.32 0.05 0.05 1 1
    2 Prism 1.35 13.7 1.8 0.39 0 0 0 0 0 1
    3 Contour 1.28 20 3.4 0.7 0.88 0.33 0 0 1 1
    4 Lens 0.49 12.4 1 0.41 0 0 0.14 0.02 0 0
    5 Prism 1.11 5.6 2 0.2 0 0.15 0 0 0.29 1
    6 Prism 1.08 6.7 1 0.95 0 0.22 0 0 0.27 0.5
    7 Contour 0.77 7.2 1 0.5 0.15 0.2 0 0 1 1
    8 Prism 0.77 7.2 1 0.5 0.18 0.44 0 0 1 1
    9 Prism 1.11 5.6 1 0.91 0 0.35 0 0 0.26 1
    10 Contour 2 8.9 1 0.51 0 0 0 0 0 0
    11 Contour 1.28 20 3.4 0.7 0.88 0.33 0 0 1 1
    12 Contour 2 20 2.1 0 0 0.23 0 0.05 1 1`;
  const rows = (text: string) =>
    text
      .trim()
      .split("\n")
      .map((line) => line.trim().split(/\s+/));
  const value = (text: string) => (Number.isNaN(Number(text)) ? text : Number(text));

  test("framing and glass of every preset", () => {
    const framingKeys = ["media", "fit", "scale", "resolution", "pattern", "size", "angle", "speed"];
    const glassKeys = [
      "shape",
      "distortion",
      "refraction",
      "profileExponent",
      "highlights",
      "shadows",
      "blur",
      "grainMixing",
      "grainOverlay",
      "edgeSoftness",
      "edges",
    ];
    expect(FLUTED_PRESETS).toHaveLength(12);
    const f = rows(framing);
    const g = rows(glass);
    for (let i = 0; i < 12; i += 1) {
      const expected: Record<string, unknown> = {};
      framingKeys.forEach((key, k) => (expected[key] = key === "media" ? `/backdrop/${f[i][k + 1]}` : value(f[i][k + 1])));
      glassKeys.forEach((key, k) => (expected[key] = value(g[i][k + 1])));
      expect(FLUTED_PRESETS[i], `preset ${i + 1}`).toMatchObject(expected);
    }
  });

  test("the further settings, and the base under them", () => {
    const further = FLUTED_PRESETS.map((p) => flutedSettings(p)).map(({ lightOffset, contentX, contentY, shiftX, shiftY, maskToImage }) => ({
      lightOffset,
      contentX,
      contentY,
      shiftX,
      shiftY,
      maskToImage,
    }));
    const plain = { lightOffset: 0, contentX: 0, contentY: 0, shiftX: 0, shiftY: 0, maskToImage: false };
    expect(further[6]).toEqual({ ...plain, lightOffset: -0.01 });
    expect(further[7]).toEqual({ ...plain, lightOffset: -0.01 });
    expect(further[11]).toEqual({ lightOffset: 0.04, contentX: -0.04, contentY: -0.08, shiftX: -0.07, shiftY: 0.09, maskToImage: true });
    for (const i of [0, 1, 2, 3, 4, 5, 8, 9, 10]) expect(further[i], `preset ${i + 1}`).toEqual(plain);
    expect(flutedSettings(FLUTED_PRESETS[0])).toMatchObject({
      baseThickness: 0.005,
      tint: "#FFFFFF",
      shade: "#000000",
      background: "#000000",
      maxPixelRatio: 1.5,
    });
    expect(flutedSettings(FLUTED_PRESETS[1]).maxPixelRatio).toBe(1);
  });
});

test.each([
  ["a.MP4", true],
  ["a.mov?x=1", true],
  ["a.webm#t", true],
  ["/video/x.jpg", true],
  ["a.ogg", true],
  ["a.mp4x", false],
  ["/backdrop/preset-1.jpg", false],
])("isVideoUrl(%s) is %s", (url, video) => {
  expect(isVideoUrl(url)).toBe(video);
});

test("shader codes", () => {
  expect(["Lines", "Irregular", "Wave", "Zigzag", "Spiral", ""].map(patternCode)).toEqual([1, 2, 3, 4, 1, 1]);
  expect(["Prism", "Lens", "Contour"].map(shapeCode)).toEqual([1, 2, 3]);
  expect(["Contain", "Cover", "Fill"].map(fitCode)).toEqual([1, 0, 0]);
});

test.each([
  [2, 2, 1.5],
  [2, 1, 1],
  [1, 2, 1],
  [undefined, 2, 1],
  [1.25, 2, 1.25],
])("pixel ratio for DPR %s and resolution %s is %s", (dpr, resolution, ratio) => {
  expect(flutedPixelRatio(dpr, Math.min(resolution, 1.5))).toBe(ratio);
});

test("time steps are capped at 0.1 s and run at 0.6", () => {
  expect(advanceFlutedTime(1, 0.05)).toBeCloseTo(1.03);
  expect(advanceFlutedTime(1, 5)).toBeCloseTo(1.06);
  expect(flutedBoxSize(10, 10)).toEqual({ width: 20, height: 20 });
});

// A host without a GPU: renders are counted, frames and media arrive when the test says so.
function fakeHost(options: { dpr?: number; paused?: boolean; software?: boolean } = {}) {
  const frames: ((now: number) => void)[] = [];
  const images: { url: string; onLoad: (t: THREE.Texture) => void; onError: (e: unknown) => void }[] = [];
  const resizers: ((w: number, h: number) => void)[] = [];
  const videos: HTMLVideoElement[] = [];
  const released: string[] = [];
  const state = { paused: options.paused ?? false, renders: 0, contextLost: 0, disposed: 0, sizes: [] as [number, number][], stoppedWatching: 0 };
  let ratio = 1;
  const renderer: FlutedRenderer = {
    domElement: document.createElement("canvas"),
    setPixelRatio: (r) => void (ratio = r),
    getPixelRatio: () => ratio,
    setSize: (w, h) => void state.sizes.push([w * ratio, h * ratio]),
    setClearColor: () => {},
    render: () => void (state.renders += 1),
    dispose: () => void (state.disposed += 1),
    forceContextLoss: () => void (state.contextLost += 1),
    capabilities: { getMaxAnisotropy: () => 8 },
  };
  const host: FlutedGlassHost = {
    createRenderer: () => renderer,
    loadImage: (url, onLoad, onError) => void images.push({ url, onLoad, onError }),
    createVideo: () => {
      const video = document.createElement("video");
      video.play = vi.fn(async () => {});
      video.pause = vi.fn();
      video.load = vi.fn();
      videos.push(video);
      return video;
    },
    videoSource: async (url) => ({ src: `blob:${url}`, release: () => void released.push(url) }),
    requestFrame: (cb) => frames.push(cb),
    cancelFrame: (id) => void (frames[id - 1] = () => {}),
    watchSize: (_box, onResize) => {
      resizers.push(onResize);
      return () => void (state.stoppedWatching += 1);
    },
    devicePixelRatio: () => options.dpr,
    drawingPaused: () => state.paused,
    drawsInSoftware: async () => options.software ?? false,
  };
  const runFrame = (now: number) => frames.shift()!(now);
  return { host, state, images, resizers, videos, released, runFrame, pending: () => frames.length };
}

function imageTexture(width: number, height: number): THREE.Texture {
  const texture = new THREE.Texture({ width, height } as unknown as HTMLImageElement);
  vi.spyOn(texture, "dispose");
  return texture;
}

function box(): HTMLElement {
  const el = document.createElement("div");
  document.body.appendChild(el);
  return el;
}

// A picture is taken once the shell has said how the window draws: a few turns of the microtask queue.
const settle = async () => {
  for (let i = 0; i < 3; i += 1) await Promise.resolve();
};

afterEach(() => {
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("scene", () => {
  test("a tiny box still gets a 20 × 20 buffer, at the capped ratio", () => {
    const fake = fakeHost({ dpr: 1 });
    const el = box(); // jsdom lays out nothing: 0 × 0
    const scene = startFlutedGlass(el, { preset: FLUTED_PRESETS[1], animate: true, host: fake.host });
    expect(fake.state.sizes[0]).toEqual([20, 20]);
    expect([...scene.uniforms.u_resolution.value.toArray()]).toEqual([20, 20]);
    expect(el.querySelector("canvas")).toBe(scene.canvas);
    fake.resizers[0](10, 300);
    expect(fake.state.sizes.at(-1)).toEqual([20, 300]);
    scene.destroy();
  });

  test("frames advance time while hidden or unfocused but draw only when shown", () => {
    const fake = fakeHost();
    const scene = startFlutedGlass(box(), { preset: FLUTED_PRESETS[0], animate: true, host: fake.host });
    expect(scene.uniforms.u_speed.value).toBe(0.2);
    expect(fake.state.renders).toBe(0);
    fake.runFrame(1000);
    fake.runFrame(1050);
    expect(fake.state.renders).toBe(2);
    expect(scene.uniforms.u_time.value).toBeCloseTo(0.03);
    fake.state.paused = true;
    fake.runFrame(1100);
    fake.runFrame(4100); // a long pause counts as 0.1 s
    expect(fake.state.renders).toBe(2);
    expect(scene.uniforms.u_time.value).toBeCloseTo(0.03 + 0.03 + 0.06);
    fake.state.paused = false;
    fake.runFrame(4116);
    expect(fake.state.renders).toBe(3);
    scene.destroy();
    expect(fake.pending()).toBe(1); // the requested frame was cancelled
  });

  test("under reduced motion: speed 0, drawn at set-up, when the picture arrives and on resize only", async () => {
    const fake = fakeHost();
    const scene = startFlutedGlass(box(), { preset: FLUTED_PRESETS[4], animate: false, host: fake.host });
    expect(scene.uniforms.u_speed.value).toBe(0);
    expect(fake.pending()).toBe(0);
    expect(fake.state.renders).toBe(1);
    fake.images[0].onLoad(imageTexture(1638, 2048));
    await settle();
    expect(fake.state.renders).toBe(2);
    expect(scene.uniforms.u_mediaAspect.value).toBeCloseTo(1638 / 2048);
    fake.resizers[0](800, 600);
    expect(fake.state.renders).toBe(3);
    scene.destroy();
  });

  // On the CPU, the renderer's 16 × anisotropic filtering made one frame of a picture preset take minutes.
  test.each([
    { drawing: "on a GPU", software: false, anisotropy: 8 },
    { drawing: "on the CPU", software: true, anisotropy: 1 },
  ])("the picture's texture is set up for sampling $drawing", async ({ software, anisotropy }) => {
    const fake = fakeHost({ software });
    const scene = startFlutedGlass(box(), { preset: FLUTED_PRESETS[0], animate: true, host: fake.host });
    expect(fake.images[0].url).toBe("/backdrop/preset-1.jpg");
    const texture = imageTexture(2048, 1148);
    fake.images[0].onLoad(texture);
    await settle();
    expect(scene.uniforms.u_media.value).toBe(texture);
    expect(texture).toMatchObject({
      minFilter: THREE.LinearMipmapLinearFilter,
      magFilter: THREE.LinearFilter,
      generateMipmaps: true,
      anisotropy,
      flipY: false,
      wrapS: THREE.ClampToEdgeWrapping,
    });
    scene.destroy();
    expect(texture.dispose).toHaveBeenCalled();
  });

  test("a picture waits for the shell's answer; an answer that fails counts as a GPU; a tear-down meanwhile frees it", async () => {
    let answer!: { resolve(software: boolean): void; reject(error: Error): void };
    const pending = () => new Promise<boolean>((resolve, reject) => (answer = { resolve, reject }));
    const fake = fakeHost();
    fake.host.drawsInSoftware = pending;
    const scene = startFlutedGlass(box(), { preset: FLUTED_PRESETS[0], animate: true, host: fake.host });
    const texture = imageTexture(2048, 1148);
    fake.images[0].onLoad(texture);
    await settle();
    expect(scene.uniforms.u_media.value).toBeNull();
    answer.reject(new Error("not running inside the desktop shell"));
    await settle();
    expect(scene.uniforms.u_media.value).toBe(texture);
    expect(texture.anisotropy).toBe(8);
    scene.destroy();

    const gone = fakeHost();
    gone.host.drawsInSoftware = pending;
    const torn = startFlutedGlass(box(), { preset: FLUTED_PRESETS[0], animate: true, host: gone.host });
    const late = imageTexture(2048, 1148);
    gone.images[0].onLoad(late);
    torn.destroy();
    answer.resolve(true);
    await settle();
    expect(late.dispose).toHaveBeenCalled();
    expect(torn.uniforms.u_media.value).toBeNull();
  });

  test("tear-down frees everything and loses the context; a late texture is freed at once", async () => {
    const fake = fakeHost();
    const el = box();
    const scene = startFlutedGlass(el, { preset: FLUTED_PRESETS[2], animate: true, host: fake.host });
    scene.destroy();
    expect(fake.state).toMatchObject({ disposed: 1, contextLost: 1, stoppedWatching: 1 });
    expect(el.querySelector("canvas")).toBeNull();
    const late = imageTexture(100, 100);
    fake.images[0].onLoad(late);
    await settle();
    expect(late.dispose).toHaveBeenCalled();
    expect(scene.uniforms.u_media.value).toBeNull();
    scene.destroy();
    expect(fake.state.contextLost).toBe(1);
  });

  test("a video plays when its data arrives and lets go of its source at tear-down", async () => {
    const fake = fakeHost();
    const scene = startFlutedGlass(box(), { preset: FLUTED_PRESETS[11], animate: true, host: fake.host });
    const [video] = fake.videos;
    expect(video).toMatchObject({ loop: true, muted: true, autoplay: true, preload: "auto", crossOrigin: "anonymous" });
    await Promise.resolve();
    expect(video.src).toBe("blob:/backdrop/fluted.mp4");
    Object.defineProperty(video, "videoWidth", { value: 1920 });
    Object.defineProperty(video, "videoHeight", { value: 1080 });
    video.onloadeddata!(new Event("loadeddata"));
    expect(video.play).toHaveBeenCalled();
    expect(scene.uniforms.u_media.value).toBeInstanceOf(THREE.VideoTexture);
    expect(scene.uniforms.u_mediaAspect.value).toBeCloseTo(16 / 9);
    scene.destroy();
    expect(video.pause).toHaveBeenCalled();
    expect(video.load).toHaveBeenCalled();
    expect(video.hasAttribute("src")).toBe(false);
    expect(video.onloadeddata).toBeNull();
    expect(fake.released).toEqual(["/backdrop/fluted.mp4"]);
  });

  test("a video source that arrives after tear-down is let go at once", async () => {
    const fake = fakeHost();
    const scene = startFlutedGlass(box(), { preset: FLUTED_PRESETS[11], animate: false, host: fake.host });
    scene.destroy();
    await Promise.resolve();
    expect(fake.released).toEqual(["/backdrop/fluted.mp4"]);
    expect(fake.videos[0].hasAttribute("src")).toBe(false);
  });

  test("a picture that cannot load is reported and the glass goes on", () => {
    const fake = fakeHost();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const scene = startFlutedGlass(box(), { preset: FLUTED_PRESETS[0], media: "/nope.jpg", animate: true, host: fake.host });
    fake.images[0].onError(new Error("404"));
    expect(error).toHaveBeenCalledWith("FlutedGlass: failed to load the backdrop image", "/nope.jpg", expect.any(Error));
    fake.runFrame(0);
    expect(fake.state.renders).toBe(1);
    scene.destroy();
  });
});
