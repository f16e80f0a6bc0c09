// Renders the fluted-glass scene over a synthetic picture into a 256 × 256 box and hands back its
// pixels, for comparison with the reference arithmetic in the test.
import * as THREE from "three";
import { browserFlutedHost, startFlutedGlass, type FlutedGlass } from "../../src/look/wallpaper/flutedGlass";
import { FLUTED_PRESETS, type FlutedPreset } from "../../src/look/wallpaper/flutedPresets";

const SIZE = 256;

/** A square picture: red counts columns, green is white above the middle row and black below. */
function syntheticPicture(): string {
  const canvas = document.createElement("canvas");
  canvas.width = SIZE;
  canvas.height = SIZE;
  const g = canvas.getContext("2d")!;
  const image = g.createImageData(SIZE, SIZE);
  for (let y = 0; y < SIZE; y += 1) {
    for (let x = 0; x < SIZE; x += 1) {
      const i = (y * SIZE + x) * 4;
      image.data[i] = x;
      image.data[i + 1] = y < SIZE / 2 ? 255 : 0;
      image.data[i + 2] = 0;
      image.data[i + 3] = 255;
    }
  }
  g.putImageData(image, 0, 0);
  return canvas.toDataURL("image/png");
}

let current: FlutedGlass | null = null;

async function render(overrides: Partial<FlutedPreset>): Promise<number[]> {
  current?.destroy();
  const box = document.getElementById("box")!;
  let renderer: THREE.WebGLRenderer | null = null;
  let arrived!: () => void;
  const loaded = new Promise<void>((resolve) => (arrived = resolve));
  const preset: FlutedPreset = { ...FLUTED_PRESETS[0], resolution: 1, fit: "Cover", scale: 1, ...overrides, media: syntheticPicture() };
  current = startFlutedGlass(box, {
    preset,
    animate: false,
    host: {
      ...browserFlutedHost,
      devicePixelRatio: () => 1,
      createRenderer: () => (renderer = new THREE.WebGLRenderer({ alpha: true, antialias: false, preserveDrawingBuffer: true })),
      loadImage: (url, onLoad, onError) =>
        browserFlutedHost.loadImage(
          url,
          (texture) => {
            onLoad(texture);
            // The scene takes the picture once the shell has said how it draws: wait until it holds it.
            const drawn = () => (current?.uniforms.u_media.value === texture ? arrived() : setTimeout(drawn, 0));
            drawn();
          },
          onError,
        ),
    },
  });
  await loaded;
  const gl = renderer!.getContext();
  const pixels = new Uint8Array(SIZE * SIZE * 4);
  gl.readPixels(0, 0, SIZE, SIZE, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  return [...pixels];
}

(window as unknown as { renderFluted: typeof render }).renderFluted = render;
document.title = "ready";
