// The wave glow on a plain WebGL 1 context: one program, one buffer of two triangles, uniforms written
// in place on every draw.
import { FLAT_VERTEX, FULL_SCREEN_TRIANGLES, WAVE_GLOW_FRAGMENT, type WavePreset, waveUniforms } from "./waveGlow";

export const FLAT_CONTEXT_ATTRIBUTES: WebGLContextAttributes = { alpha: true, antialias: false, preserveDrawingBuffer: true, premultipliedAlpha: true };

export interface FlatGlow {
  /** Clears and draws one frame at `time` into the whole drawing buffer. */
  draw(preset: WavePreset, motion: number, time: number): void;
  dispose(): void;
}

export type FlatGlowResult = { ok: true; glow: FlatGlow } | { ok: false; log: string };

function compile(gl: WebGLRenderingContext, type: number, source: string): { shader: WebGLShader | null; log: string } {
  const shader = gl.createShader(type);
  if (!shader) return { shader: null, log: "could not create a shader" };
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (gl.getShaderParameter(shader, gl.COMPILE_STATUS)) return { shader, log: "" };
  const log = gl.getShaderInfoLog(shader) ?? "";
  gl.deleteShader(shader);
  return { shader: null, log };
}

export function createFlatGlow(gl: WebGLRenderingContext, fragment: string = WAVE_GLOW_FRAGMENT): FlatGlowResult {
  const vs = compile(gl, gl.VERTEX_SHADER, FLAT_VERTEX);
  if (!vs.shader) return { ok: false, log: vs.log };
  const fs = compile(gl, gl.FRAGMENT_SHADER, fragment);
  if (!fs.shader) {
    gl.deleteShader(vs.shader);
    return { ok: false, log: fs.log };
  }
  const program = gl.createProgram();
  const shaders = [vs.shader, fs.shader];
  const release = () => {
    for (const s of shaders) gl.deleteShader(s);
    if (program) gl.deleteProgram(program);
  };
  if (!program) {
    release();
    return { ok: false, log: "could not create a program" };
  }
  for (const s of shaders) gl.attachShader(program, s);
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
    const log = gl.getProgramInfoLog(program) ?? "";
    release();
    return { ok: false, log };
  }
  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, FULL_SCREEN_TRIANGLES, gl.STATIC_DRAW);
  const position = gl.getAttribLocation(program, "position");
  const at = (name: string) => gl.getUniformLocation(program, name);
  const loc = {
    resolution: at("resolution"),
    time: at("time"),
    xScale: at("xScale"),
    yScale: at("yScale"),
    distortion: at("distortion"),
    accentColor: at("accentColor"),
    intensity: at("intensity"),
    vignette: at("vignette"),
    chromatic: at("chromatic"),
    glowSoftness: at("glowSoftness"),
    offsetY: at("offsetY"),
  };
  gl.clearColor(0, 0, 0, 0);
  return {
    ok: true,
    glow: {
      draw(preset, motion, time) {
        const u = waveUniforms(preset, motion, time, gl.drawingBufferWidth, gl.drawingBufferHeight);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.useProgram(program);
        gl.uniform2f(loc.resolution, u.resolution[0], u.resolution[1]);
        gl.uniform1f(loc.time, u.time);
        gl.uniform1f(loc.xScale, u.xScale);
        gl.uniform1f(loc.yScale, u.yScale);
        gl.uniform1f(loc.distortion, u.distortion);
        gl.uniform3f(loc.accentColor, u.accentColor[0], u.accentColor[1], u.accentColor[2]);
        gl.uniform1f(loc.intensity, u.intensity);
        gl.uniform1f(loc.vignette, u.vignette);
        gl.uniform1f(loc.chromatic, u.chromatic);
        gl.uniform1f(loc.glowSoftness, u.glowSoftness);
        gl.uniform1f(loc.offsetY, u.offsetY);
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.enableVertexAttribArray(position);
        gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 0, 0);
        gl.drawArrays(gl.TRIANGLES, 0, 6);
      },
      dispose() {
        gl.deleteBuffer(buffer);
        release();
      },
    },
  };
}
