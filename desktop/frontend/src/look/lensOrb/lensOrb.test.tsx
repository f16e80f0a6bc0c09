// The orb's flat rendering against a recording WebGL context (its pixels are checked in Chromium by
// e2e/orb-render.e2e.test.mjs), the motion boost, the lens model's stand-in, the fall-back to the flat
// rendering when the lens scene fails, and when the lens scene draws (its canvas stands in here: jsdom
// has no WebGL for it).
import { act, render, screen } from "@testing-library/react";
import * as THREE from "three";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LensOrbErrorBoundary } from "./LensOrbErrorBoundary";
import { ShaderOrbCanvas } from "./ShaderOrbCanvas";
import { markReducedMotion, MOTION_ATTRIBUTE } from "../wallpaper/reducedMotion";
import { applyMotionBoost, ORB_WAVE_PRESET } from "./waveGlow";

// What the shell says of the web view's drawing: on a GPU unless a test says otherwise.
const graphics = vi.hoisted(() => ({ software: false }));
vi.mock("../../shell/graphics", () => ({ drawsInSoftware: () => Promise.resolve(graphics.software) }));

vi.mock("@react-three/fiber", async (original) => ({
  ...(await original<typeof import("@react-three/fiber")>()),
  Canvas: ({ frameloop }: { frameloop?: string }) => <div data-testid="lens-canvas" data-frameloop={frameloop} />,
}));

describe("applyMotionBoost", () => {
  it.each([
    [0, { speed: 0.005, yScale: 0.5, distortion: 0.025, intensity: 1.4 }],
    [0.35, { speed: 0.01725, yScale: 0.598, distortion: 0.0355, intensity: 1.5925 }],
    [0.8, { speed: 0.033, yScale: 0.724, distortion: 0.049, intensity: 1.84 }],
  ])("motion %s", (motion, expected) => {
    const boosted = applyMotionBoost(ORB_WAVE_PRESET, motion);
    for (const [key, value] of Object.entries(expected)) expect(boosted[key as keyof typeof boosted]).toBeCloseTo(value, 10);
  });
});

// ---- a recording WebGL context and the page's frame, media and view machinery ----------------------
interface FakeGl {
  times: number[];
  viewports: number[][];
  deleted: string[];
  failCompile: boolean;
}
let gl: FakeGl;
let webgl = true;
function fakeContext(canvas: HTMLCanvasElement) {
  let shaders = 0;
  return {
    VERTEX_SHADER: 1,
    FRAGMENT_SHADER: 2,
    COMPILE_STATUS: 3,
    LINK_STATUS: 4,
    ARRAY_BUFFER: 5,
    STATIC_DRAW: 6,
    COLOR_BUFFER_BIT: 7,
    FLOAT: 8,
    TRIANGLES: 9,
    get drawingBufferWidth() {
      return canvas.width;
    },
    get drawingBufferHeight() {
      return canvas.height;
    },
    createShader: () => `shader${(shaders += 1)}`,
    shaderSource() {},
    compileShader() {},
    getShaderParameter: (s: string) => !(gl.failCompile && s === "shader2"),
    getShaderInfoLog: () => "ERROR: 0:1: 'glowOf' : syntax error",
    deleteShader: (s: string) => gl.deleted.push(s),
    createProgram: () => "program",
    attachShader() {},
    linkProgram() {},
    getProgramParameter: () => true,
    getProgramInfoLog: () => "",
    deleteProgram: (p: string) => gl.deleted.push(p),
    createBuffer: () => "buffer",
    bindBuffer() {},
    bufferData() {},
    deleteBuffer: (b: string) => gl.deleted.push(b),
    getAttribLocation: () => 0,
    getUniformLocation: (_: unknown, name: string) => name,
    clearColor() {},
    clear() {},
    useProgram() {},
    uniform1f: (loc: string, v: number) => {
      if (loc === "time") gl.times.push(v);
    },
    uniform2f() {},
    uniform3f() {},
    enableVertexAttribArray() {},
    vertexAttribPointer() {},
    drawArrays() {},
    viewport: (...a: number[]) => gl.viewports.push(a),
  };
}

let frames = new Map<number, FrameRequestCallback>();
let nextFrame = 1;
async function frame(n = 1) {
  for (let i = 0; i < n; i += 1) {
    const now = [...frames.values()];
    frames = new Map();
    await act(async () => now.forEach((cb) => cb(0)));
  }
}
const media = { reduced: false, listeners: new Set<() => void>() };
async function setReduced(on: boolean) {
  media.reduced = on;
  await act(async () => media.listeners.forEach((l) => l()));
}
let view: ((entries: { isIntersecting: boolean; intersectionRatio: number }[]) => void) | null = null;
const box = { width: 96, height: 96 };

const originalGetContext = HTMLCanvasElement.prototype.getContext;
beforeEach(() => {
  gl = { times: [], viewports: [], deleted: [], failCompile: false };
  webgl = true;
  frames = new Map();
  media.reduced = false;
  media.listeners.clear();
  box.width = 96;
  box.height = 96;
  HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement) {
    return webgl ? fakeContext(this) : null;
  } as never;
  vi.stubGlobal("WebGLRenderingContext", function WebGLRenderingContext() {});
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => {
    frames.set(nextFrame, cb);
    return nextFrame++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  vi.stubGlobal("matchMedia", () => ({
    get matches() {
      return media.reduced;
    },
    addEventListener: (_: string, l: () => void) => media.listeners.add(l),
    removeEventListener: (_: string, l: () => void) => media.listeners.delete(l),
  }));
  vi.stubGlobal(
    "IntersectionObserver",
    class {
      constructor(cb: typeof view) {
        view = cb;
      }
      observe() {}
      disconnect() {}
    },
  );
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => box.width);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(() => box.height);
});
afterEach(() => {
  HTMLCanvasElement.prototype.getContext = originalGetContext;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const lastTime = () => gl.times[gl.times.length - 1];

function mountCanvas(motion: { current: number } | null = null) {
  return render(
    <div className="hero-lens-orb__shader">
      <ShaderOrbCanvas preset={ORB_WAVE_PRESET} motion={motion} />
    </div>,
  );
}

describe("ShaderOrbCanvas", () => {
  it("adds the boosted speed on each frame, the motion read afresh each time", async () => {
    const motion = { current: 0 };
    mountCanvas(motion);
    await frame(2);
    expect(lastTime()).toBeCloseTo(0.01, 10);
    motion.current = 0.8;
    await frame(1);
    expect(lastTime()).toBeCloseTo(0.043, 10);
  });

  it("stands still under reduced motion and goes on from the same time when it is cleared", async () => {
    mountCanvas();
    await frame(3);
    const before = lastTime();
    await setReduced(true);
    await frame(4);
    expect(gl.times.filter((t) => t > before)).toEqual([]);
    await setReduced(false);
    await frame(1);
    expect(lastTime()).toBeCloseTo(before + 0.005, 10);
  });

  it("pauses out of view and resumes from the same time", async () => {
    mountCanvas();
    await frame(2);
    const before = lastTime();
    await act(async () => view?.([{ isIntersecting: true, intersectionRatio: 0.04 }]));
    await frame(3);
    expect(lastTime()).toBe(before);
    await act(async () => view?.([{ isIntersecting: true, intersectionRatio: 0.5 }]));
    await frame(1);
    expect(lastTime()).toBeCloseTo(before + 0.005, 10);
  });

  it("sizes the buffer to the wrapper times the pixel ratio and leaves it alone for a 0 × 0 layout", async () => {
    vi.stubGlobal("devicePixelRatio", 1.5);
    mountCanvas();
    const canvas = screen.getByTestId("orb-shader-canvas") as HTMLCanvasElement;
    expect([canvas.width, canvas.height]).toEqual([144, 144]);
    expect(gl.viewports.at(-1)).toEqual([0, 0, 144, 144]);
    const viewports = gl.viewports.length;
    box.width = 0;
    box.height = 0;
    await act(async () => window.dispatchEvent(new Event("resize")));
    await frame(1);
    expect([canvas.width, canvas.height]).toEqual([144, 144]);
    expect(gl.viewports.length).toBe(viewports);
  });

  it.each([
    ["the page offers no WebGL", () => vi.stubGlobal("WebGLRenderingContext", undefined)],
    ["the canvas gives no context", () => (webgl = false)],
  ])("shows the fallback when %s", (_, arrange) => {
    arrange();
    mountCanvas();
    expect(screen.getByTestId("orb-shader-fallback")).toHaveClass("hero-lens-orb__shader-fallback");
    expect(screen.queryByTestId("orb-shader-canvas")).toBeNull();
  });

  it("logs a shader that does not compile and shows the fallback", () => {
    gl.failCompile = true;
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    mountCanvas();
    expect(error).toHaveBeenCalledWith("[ShaderOrbCanvas]", "ERROR: 0:1: 'glowOf' : syntax error");
    expect(screen.getByTestId("orb-shader-fallback")).toBeInTheDocument();
    expect(gl.deleted).toContain("shader1");
  });

  it("deletes the program, both shaders and the buffer when removed", () => {
    const view = mountCanvas();
    view.unmount();
    expect(gl.deleted.sort()).toEqual(["buffer", "program", "shader1", "shader2"]);
  });
});

describe("the lens scene's failures", () => {
  function Broken(): never {
    throw new Error("the lens model could not be loaded");
  }

  it("switches to the flat rendering for good after an error of the lens scene", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const motion = { current: 0.35 };
    const { rerender } = render(
      <LensOrbErrorBoundary motion={motion}>
        <Broken />
      </LensOrbErrorBoundary>,
    );
    const layer = document.querySelector(".hero-lens-orb__shader") as HTMLElement;
    expect(layer.style.position).toBe("absolute");
    expect(["0", "0px"]).toContain(layer.style.inset);
    expect(screen.getByTestId("orb-shader-canvas")).toBeInTheDocument();
    rerender(
      <LensOrbErrorBoundary motion={motion}>
        <span>lens</span>
      </LensOrbErrorBoundary>,
    );
    expect(screen.queryByText("lens")).toBeNull();
    await frame(1);
    expect(lastTime()).toBeCloseTo(0.01725, 10);
  });

  it("takes the model's Cylinder geometry, or an open cylinder when the model has none", async () => {
    const { lensGeometry } = await import("./LensOrbScene");
    const own = new THREE.BufferGeometry();
    expect(lensGeometry({ nodes: { Cylinder: new THREE.Mesh(own) } })).toBe(own);
    const standIn = lensGeometry({ nodes: { Lens: new THREE.Mesh(own) } }) as THREE.CylinderGeometry;
    expect(standIn).toBeInstanceOf(THREE.CylinderGeometry);
    expect(standIn.parameters).toMatchObject({ radiusTop: 1, radiusBottom: 1, height: 0.35, radialSegments: 64, heightSegments: 1, openEnded: true });
  });
});

describe("the lens scene's drawing", () => {
  afterEach(() => {
    document.body.classList.remove("window-unfocused");
    graphics.software = false;
    document.documentElement.removeAttribute(MOTION_ATTRIBUTE);
  });

  it("draws at every frame only while the window has the focus and motion is not reduced", async () => {
    const { default: LensOrbScene } = await import("./LensOrbScene");
    render(<LensOrbScene />);
    const drawing = () => screen.getByTestId("lens-canvas").dataset.frameloop;
    expect(drawing()).toBe("always");
    const steps: [string, () => unknown, string][] = [
      ["window loses the focus", () => document.body.classList.add("window-unfocused"), "demand"],
      ["focus back", () => document.body.classList.remove("window-unfocused"), "always"],
      ["reduced motion asked for", () => setReduced(true), "demand"],
      ["reduced motion no longer asked for", () => setReduced(false), "always"],
    ];
    for (const [what, step, expected] of steps) {
      await act(async () => {
        await step();
      });
      expect([what, drawing()]).toEqual([what, expected]);
    }
  });

  it("draws only when asked, focus or not, where the web view draws without a GPU", async () => {
    graphics.software = true;
    // As the page does at its start.
    markReducedMotion();
    const { default: LensOrbScene } = await import("./LensOrbScene");
    render(<LensOrbScene />);
    const drawing = () => screen.getByTestId("lens-canvas").dataset.frameloop;
    await act(async () => {});
    expect(drawing()).toBe("demand");
    for (const [what, step] of [
      ["window loses the focus", () => document.body.classList.add("window-unfocused")],
      ["focus back", () => document.body.classList.remove("window-unfocused")],
    ] as const) {
      await act(async () => step());
      expect([what, drawing()]).toEqual([what, "demand"]);
    }
  });
});
