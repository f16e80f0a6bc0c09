// The orb's two renderings on their own: the flat wave glow drawn at a chosen time and read back, and
// the lens scene mounted as the main window mounts it.
import { createRoot } from "react-dom/client";
import { HeroLensOrb } from "../../src/look/lensOrb/HeroLensOrb";
import { createFlatGlow, FLAT_CONTEXT_ATTRIBUTES } from "../../src/look/lensOrb/flatGlow";
import { ORB_WAVE_PRESET } from "../../src/look/lensOrb/waveGlow";

declare global {
  interface Window {
    renderFlat(options: { size: number; time: number; motion: number }): number[];
    mountLens(): void;
  }
}

window.renderFlat = ({ size, time, motion }) => {
  const canvas = document.createElement("canvas");
  canvas.width = size;
  canvas.height = size;
  const gl = canvas.getContext("webgl", FLAT_CONTEXT_ATTRIBUTES);
  if (!gl) throw new Error("no WebGL");
  const made = createFlatGlow(gl);
  if (!made.ok) throw new Error(made.log);
  gl.viewport(0, 0, size, size);
  made.glow.draw(ORB_WAVE_PRESET, motion, time);
  const pixels = new Uint8Array(size * size * 4);
  gl.readPixels(0, 0, size, size, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  made.glow.dispose();
  return Array.from(pixels);
};

window.mountLens = () => {
  createRoot(document.getElementById("lens")!).render(<HeroLensOrb />);
};

document.title = "ready";
