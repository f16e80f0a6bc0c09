// The flat rendering of the orb: the wave glow alone on a WebGL 1 canvas. It stands still (keeping its
// last frame, the drawing buffer is preserved) while reduced motion is asked for or the canvas is out of
// view, and goes on from the same time afterwards.
import { useEffect, useRef, useState } from "react";
import { useReducedMotion } from "../wallpaper/reducedMotion";
import { createFlatGlow, FLAT_CONTEXT_ATTRIBUTES } from "./flatGlow";
import { applyMotionBoost, motionOf, type WavePreset } from "./waveGlow";

const RESIZE_AFTER_MS = [50, 150, 400];
const IN_VIEW_THRESHOLD = 0.05;

export interface ShaderOrbCanvasProps {
  preset: WavePreset;
  motion?: { current: number } | null;
}

/** Whether the page offers WebGL at all; asked before any canvas is made. */
export const webglOffered = () => typeof WebGLRenderingContext !== "undefined";

export function ShaderOrbCanvas({ preset, motion }: ShaderOrbCanvasProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [failed, setFailed] = useState(() => !webglOffered());
  const reduced = useReducedMotion();
  // Carried over when the setup is rebuilt for a change of the reduced-motion setting.
  const time = useRef(0);
  const holder = useRef(motion);
  holder.current = motion;

  useEffect(() => {
    const el = canvas.current;
    if (!el || failed) return;
    let gl: WebGLRenderingContext | null = null;
    try {
      gl = el.getContext("webgl", FLAT_CONTEXT_ATTRIBUTES);
    } catch {
      gl = null;
    }
    if (!gl) {
      setFailed(true);
      return;
    }
    const made = createFlatGlow(gl);
    if (!made.ok) {
      console.error("[ShaderOrbCanvas]", made.log);
      setFailed(true);
      return;
    }
    const glow = made.glow;
    const context = gl;
    const draw = () => glow.draw(preset, motionOf(holder.current), time.current);
    const resize = () => {
      const box = el.parentElement ?? el;
      const ratio = window.devicePixelRatio || 1;
      const width = Math.floor((box.clientWidth || el.clientWidth) * ratio);
      const height = Math.floor((box.clientHeight || el.clientHeight) * ratio);
      if (width <= 0 || height <= 0) return;
      if (el.width !== width) el.width = width;
      if (el.height !== height) el.height = height;
      context.viewport(0, 0, width, height);
      draw();
    };
    let inView = true;
    let frame = 0;
    const loop = () => {
      if (!reduced && inView) {
        time.current += applyMotionBoost(preset, motionOf(holder.current)).speed;
        draw();
      }
      frame = requestAnimationFrame(loop);
    };
    resize();
    const firstFrame = requestAnimationFrame(resize);
    const timers = RESIZE_AFTER_MS.map((ms) => setTimeout(resize, ms));
    window.addEventListener("resize", resize);
    const sized = typeof ResizeObserver === "function" ? new ResizeObserver(resize) : null;
    sized?.observe(el.parentElement ?? el);
    const seen =
      typeof IntersectionObserver === "function"
        ? new IntersectionObserver(
            (entries) => {
              for (const entry of entries) inView = entry.isIntersecting && entry.intersectionRatio >= IN_VIEW_THRESHOLD;
            },
            { threshold: IN_VIEW_THRESHOLD },
          )
        : null;
    seen?.observe(el);
    frame = requestAnimationFrame(loop);
    return () => {
      for (const t of timers) clearTimeout(t);
      cancelAnimationFrame(firstFrame);
      cancelAnimationFrame(frame);
      window.removeEventListener("resize", resize);
      sized?.disconnect();
      seen?.disconnect();
      glow.dispose();
    };
  }, [preset, reduced, failed]);

  if (failed) return <div className="hero-lens-orb__shader-fallback" data-testid="orb-shader-fallback" />;
  return <canvas ref={canvas} className="hero-lens-orb__canvas" data-testid="orb-shader-canvas" />;
}
