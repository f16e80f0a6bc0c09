// The fluted-glass scene without React: set-up, media, resizing, the frame loop and tear-down.
// What touches the browser beyond three.js comes through `FlutedGlassHost`, so the loop's rules can
// be checked without a GPU.
import * as THREE from "three";
import { drawsInSoftware } from "../../shell/graphics";
import { UNFOCUSED_CLASS } from "../windowFocus";
import { FLUTED_FRAGMENT_SHADER, FLUTED_VERTEX_SHADER } from "./flutedShader";
import { fitCode, flutedSettings, isVideoUrl, patternCode, shapeCode, type FlutedPreset, type FlutedSettings } from "./flutedPresets";

const MIN_SIDE = 20;
const MAX_STEP_SECONDS = 0.1;
const TIME_RATE = 0.6;

export function flutedPixelRatio(devicePixelRatio: number | undefined, cap: number): number {
  return Math.min(devicePixelRatio || 1, cap);
}

export function flutedBoxSize(width: number, height: number): { width: number; height: number } {
  return { width: Math.max(MIN_SIDE, width), height: Math.max(MIN_SIDE, height) };
}

/** The scene time after a frame `elapsedSeconds` after the previous one. */
export function advanceFlutedTime(time: number, elapsedSeconds: number): number {
  return time + Math.min(elapsedSeconds, MAX_STEP_SECONDS) * TIME_RATE;
}

/** The parts of three.js's renderer the scene uses. */
export interface FlutedRenderer {
  domElement: HTMLCanvasElement;
  setPixelRatio(ratio: number): void;
  getPixelRatio(): number;
  setSize(width: number, height: number, updateStyle?: boolean): void;
  setClearColor(color: THREE.ColorRepresentation, alpha: number): void;
  render(scene: THREE.Scene, camera: THREE.Camera): void;
  dispose(): void;
  forceContextLoss(): void;
  capabilities: { getMaxAnisotropy(): number };
}

export interface FlutedGlassHost {
  createRenderer(): FlutedRenderer;
  loadImage(url: string, onLoad: (texture: THREE.Texture) => void, onError: (error: unknown) => void): void;
  createVideo(): HTMLVideoElement;
  /** An address the video element can play `url` from, and how to let go of it. */
  videoSource(url: string): Promise<{ src: string; release(): void }>;
  requestFrame(callback: (now: number) => void): number;
  cancelFrame(id: number): void;
  watchSize(box: HTMLElement, onResize: (width: number, height: number) => void): () => void;
  devicePixelRatio(): number | undefined;
  /** The page is hidden or the window lacks the focus: frames are not worth drawing. */
  drawingPaused(): boolean;
  /** The drawing is done on the CPU, where anisotropic filtering makes one frame take minutes. */
  drawsInSoftware(): Promise<boolean>;
}

export const browserFlutedHost: FlutedGlassHost = {
  createRenderer: () => new THREE.WebGLRenderer({ alpha: true, antialias: true, powerPreference: "high-performance" }),
  loadImage(url, onLoad, onError) {
    const loader = new THREE.TextureLoader();
    loader.setCrossOrigin("anonymous");
    loader.load(url, onLoad, undefined, onError);
  },
  createVideo: () => document.createElement("video"),
  async videoSource(url) {
    // The web view's media stack reads web addresses and blobs but not the program's own scheme, which
    // serves the page: such a video is read whole and played from a blob.
    const address = new URL(url, window.location.href);
    if (["http:", "https:", "blob:", "data:"].includes(address.protocol)) return { src: url, release: () => {} };
    const response = await fetch(address);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const objectUrl = URL.createObjectURL(await response.blob());
    return { src: objectUrl, release: () => URL.revokeObjectURL(objectUrl) };
  },
  requestFrame: (callback) => window.requestAnimationFrame(callback),
  cancelFrame: (id) => window.cancelAnimationFrame(id),
  watchSize(box, onResize) {
    const observer = new ResizeObserver((entries) => {
      const rect = entries[entries.length - 1]?.contentRect;
      if (rect) onResize(rect.width, rect.height);
    });
    observer.observe(box);
    return () => observer.disconnect();
  },
  devicePixelRatio: () => window.devicePixelRatio,
  drawingPaused: () => document.hidden || document.body.classList.contains(UNFOCUSED_CLASS),
  drawsInSoftware,
};

function rgba(color: string): THREE.Vector4 {
  const c = new THREE.Color(color);
  return new THREE.Vector4(c.r, c.g, c.b, 1);
}

export function flutedUniforms(settings: FlutedSettings, animate: boolean, drawingSize: THREE.Vector2) {
  const angle = (settings.angle * Math.PI) / 180;
  return {
    u_resolution: { value: drawingSize },
    u_time: { value: 0 },
    u_speed: { value: animate ? settings.speed : 0 },
    u_media: { value: null as THREE.Texture | null },
    u_mediaAspect: { value: 1 },
    u_fit: { value: fitCode(settings.fit) },
    u_scale: { value: settings.scale },
    u_pattern: { value: patternCode(settings.pattern) },
    u_shape: { value: shapeCode(settings.shape) },
    u_size: { value: settings.size },
    u_angleCos: { value: Math.cos(angle) },
    u_angleSin: { value: Math.sin(angle) },
    u_distortion: { value: settings.distortion },
    u_refraction: { value: settings.refraction },
    u_profileExponent: { value: settings.profileExponent },
    u_highlights: { value: settings.highlights },
    u_shadows: { value: settings.shadows },
    u_lightOffset: { value: settings.lightOffset },
    u_blur: { value: settings.blur },
    u_grainMixing: { value: settings.grainMixing },
    u_grainOverlay: { value: settings.grainOverlay },
    u_edgeSoftness: { value: settings.edgeSoftness },
    u_edges: { value: settings.edges },
    u_content: { value: new THREE.Vector2(settings.contentX, settings.contentY) },
    u_shift: { value: new THREE.Vector2(settings.shiftX, settings.shiftY) },
    u_maskToImage: { value: settings.maskToImage ? 1 : 0 },
    u_baseThickness: { value: settings.baseThickness },
    u_tint: { value: rgba(settings.tint) },
    u_shade: { value: rgba(settings.shade) },
    u_background: { value: rgba(settings.background) },
  };
}

export type FlutedUniforms = ReturnType<typeof flutedUniforms>;

export interface FlutedGlassOptions {
  preset: FlutedPreset;
  /** Replaces the preset's picture. */
  media?: string;
  animate: boolean;
  host?: FlutedGlassHost;
}

export interface FlutedGlass {
  readonly canvas: HTMLCanvasElement;
  readonly uniforms: FlutedUniforms;
  destroy(): void;
}

export function startFlutedGlass(box: HTMLElement, options: FlutedGlassOptions): FlutedGlass {
  const host = options.host ?? browserFlutedHost;
  const { animate } = options;
  const settings = flutedSettings(options.preset);
  const media = options.media ?? settings.media;

  let size = flutedBoxSize(box.clientWidth, box.clientHeight);
  const renderer = host.createRenderer();
  renderer.setPixelRatio(flutedPixelRatio(host.devicePixelRatio(), settings.maxPixelRatio));
  renderer.setSize(size.width, size.height, false);
  renderer.setClearColor(0x000000, 0);
  const canvas = renderer.domElement;
  canvas.style.width = "100%";
  canvas.style.height = "100%";
  canvas.style.display = "block";
  box.appendChild(canvas);

  const camera = new THREE.OrthographicCamera(-0.5, 0.5, 0.5, -0.5, -1000, 1000);
  camera.position.z = 2;
  const scene = new THREE.Scene();
  const drawingSize = new THREE.Vector2(size.width * renderer.getPixelRatio(), size.height * renderer.getPixelRatio());
  const uniforms = flutedUniforms(settings, animate, drawingSize);
  const material = new THREE.ShaderMaterial({
    glslVersion: THREE.GLSL3,
    vertexShader: FLUTED_VERTEX_SHADER,
    fragmentShader: FLUTED_FRAGMENT_SHADER,
    uniforms,
    side: THREE.DoubleSide,
    transparent: true,
  });
  material.precision = "mediump";
  const plane = new THREE.PlaneGeometry(1, 1);
  const mesh = new THREE.Mesh(plane, material);
  scene.add(mesh);

  let alive = true;
  let texture: THREE.Texture | null = null;
  let video: HTMLVideoElement | null = null;
  let releaseVideoSource: (() => void) | null = null;
  let frameId: number | null = null;
  let lastFrame: number | null = null;

  const draw = () => renderer.render(scene, camera);

  const useTexture = (next: THREE.Texture, aspect: number) => {
    texture?.dispose();
    texture = next;
    uniforms.u_media.value = next;
    uniforms.u_mediaAspect.value = aspect > 0 && Number.isFinite(aspect) ? aspect : 1;
  };

  if (isVideoUrl(media)) {
    const element = host.createVideo();
    video = element;
    element.crossOrigin = "anonymous";
    element.loop = true;
    element.muted = true;
    element.playsInline = true;
    element.autoplay = animate;
    element.preload = "auto";
    element.onloadeddata = () => {
      if (!alive) return;
      if (animate) {
        element.play()?.catch?.((error: unknown) => console.warn("FlutedGlass: video autoplay failed", error));
      }
      const next = new THREE.VideoTexture(element);
      next.minFilter = THREE.LinearFilter;
      next.magFilter = THREE.LinearFilter;
      next.generateMipmaps = false;
      next.flipY = false;
      useTexture(next, element.videoWidth / element.videoHeight);
      if (!animate) {
        next.needsUpdate = true;
        draw();
      }
    };
    const failed = (error: unknown) => {
      if (alive) console.error("FlutedGlass: failed to load the backdrop video", media, error);
    };
    element.onerror = failed;
    host.videoSource(media).then(({ src, release }) => {
      if (!alive) {
        release();
        return;
      }
      releaseVideoSource = release;
      element.src = src;
    }, failed);
  } else {
    // Asked while the picture loads; the answer is in long before it.
    const software = host.drawsInSoftware().catch(() => false);
    const useImage = (loaded: THREE.Texture, cpu: boolean) => {
      if (!alive) {
        loaded.dispose();
        return;
      }
      loaded.minFilter = THREE.LinearMipmapLinearFilter;
      loaded.magFilter = THREE.LinearFilter;
      loaded.generateMipmaps = true;
      loaded.anisotropy = cpu ? 1 : renderer.capabilities.getMaxAnisotropy();
      loaded.wrapS = THREE.ClampToEdgeWrapping;
      loaded.wrapT = THREE.ClampToEdgeWrapping;
      loaded.flipY = false;
      loaded.needsUpdate = true;
      const image = loaded.image as { width?: number; height?: number } | undefined;
      useTexture(loaded, (image?.width ?? 1) / (image?.height ?? 1));
      if (!animate) draw();
    };
    host.loadImage(
      media,
      (loaded) => void software.then((cpu) => useImage(loaded, cpu)),
      (error) => {
        if (alive) console.error("FlutedGlass: failed to load the backdrop image", media, error);
      },
    );
  }

  const stopWatching = host.watchSize(box, (width, height) => {
    if (!alive) return;
    size = flutedBoxSize(width, height);
    renderer.setSize(size.width, size.height, false);
    drawingSize.set(size.width * renderer.getPixelRatio(), size.height * renderer.getPixelRatio());
    if (!animate) draw();
  });

  const frame = (now: number) => {
    if (!alive) return;
    const elapsed = lastFrame === null ? 0 : (now - lastFrame) / 1000;
    lastFrame = now;
    uniforms.u_time.value = advanceFlutedTime(uniforms.u_time.value, elapsed);
    // Time goes on while nothing is drawn, so the drift resumes further along.
    if (!host.drawingPaused()) draw();
    frameId = host.requestFrame(frame);
  };

  if (animate) frameId = host.requestFrame(frame);
  else draw();

  return {
    canvas,
    uniforms,
    destroy() {
      if (!alive) return;
      alive = false;
      if (frameId !== null) host.cancelFrame(frameId);
      stopWatching();
      if (video) {
        video.onloadeddata = null;
        video.onerror = null;
        video.pause();
        video.removeAttribute("src");
        video.load();
      }
      releaseVideoSource?.();
      texture?.dispose();
      material.dispose();
      plane.dispose();
      scene.clear();
      renderer.dispose();
      renderer.forceContextLoss();
      canvas.remove();
    },
  };
}
