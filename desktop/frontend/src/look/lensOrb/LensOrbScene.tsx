// The lens rendering of the orb: the wave glow drawn into an off-screen target, shown flat behind a
// glass lens that samples the same target, so the glow shows magnified and bent in the middle. A chunk
// of its own; the model is the embedded one, stored uncompressed, so nothing is fetched from elsewhere.
import { Canvas, createPortal, useFrame, useThree } from "@react-three/fiber";
import { MeshTransmissionMaterial, useGLTF } from "@react-three/drei";
import { useEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { useMotionStill } from "../windowFocus";
import { LENS_MODEL_URL } from "./lensModel";
import { applyMotionBoost, motionOf, ORB_WAVE_PRESET, WAVE_GLOW_BODY, WAVE_GLOW_UNIFORMS } from "./waveGlow";

type MotionHolder = { current: number } | null | undefined;

const WAVE_VERTEX = `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}
`;

/** The model's "Cylinder" geometry without the node's own scale, or an open cylinder when it has none. */
export function lensGeometry(gltf: { nodes?: Record<string, THREE.Object3D> }): THREE.BufferGeometry {
  const node = gltf.nodes?.Cylinder;
  if (node instanceof THREE.Mesh && node.geometry instanceof THREE.BufferGeometry) return node.geometry;
  return new THREE.CylinderGeometry(1, 1, 0.35, 64, 1, true);
}

function waveMaterial(): THREE.ShaderMaterial {
  const p = ORB_WAVE_PRESET;
  return new THREE.ShaderMaterial({
    vertexShader: WAVE_VERTEX,
    fragmentShader: WAVE_GLOW_UNIFORMS + WAVE_GLOW_BODY,
    uniforms: {
      resolution: { value: new THREE.Vector2(1, 1) },
      time: { value: 0 },
      xScale: { value: p.xScale },
      yScale: { value: p.yScale },
      distortion: { value: p.distortion },
      accentColor: { value: new THREE.Vector3(...p.accentColor) },
      intensity: { value: p.intensity },
      vignette: { value: p.vignette },
      chromatic: { value: p.chromatic },
      glowSoftness: { value: p.glowSoftness },
      offsetY: { value: p.offsetY },
    },
    side: THREE.DoubleSide,
    transparent: true,
    depthWrite: false,
    toneMapped: false,
  });
}

function WavePlane({ motion }: { motion: MotionHolder }) {
  const material = useMemo(waveMaterial, []);
  useEffect(() => () => material.dispose(), [material]);
  const viewport = useThree((s) => s.viewport);
  const time = useRef(0);
  // Before the lens renders the target that shows this plane.
  useFrame(({ size, viewport: v }) => {
    const boosted = applyMotionBoost(ORB_WAVE_PRESET, motionOf(motion));
    time.current += boosted.speed;
    const u = material.uniforms;
    u.time.value = time.current;
    u.yScale.value = boosted.yScale;
    u.distortion.value = boosted.distortion;
    u.intensity.value = boosted.intensity;
    (u.resolution.value as THREE.Vector2).set(size.width * v.dpr, size.height * v.dpr);
  }, -1);
  return (
    <mesh position={[0, 0, 12]} scale={[viewport.width * 1.05, viewport.height * 1.05, 1]} material={material}>
      <planeGeometry args={[1, 1]} />
    </mesh>
  );
}

function GlassLens({ motion }: { motion: MotionHolder }) {
  const gltf = useGLTF(LENS_MODEL_URL, false, false) as unknown as { nodes?: Record<string, THREE.Object3D> };
  const geometry = useMemo(() => lensGeometry(gltf), [gltf]);
  const privateScene = useMemo(() => new THREE.Scene(), []);
  const target = useMemo(
    () =>
      new THREE.WebGLRenderTarget(1, 1, {
        minFilter: THREE.LinearFilter,
        magFilter: THREE.LinearFilter,
        format: THREE.RGBAFormat,
        type: THREE.UnsignedByteType,
      }),
    [],
  );
  useEffect(() => () => target.dispose(), [target]);
  const viewport = useThree((s) => s.viewport);
  const lens = useRef<THREE.Mesh>(null);
  const clear = useMemo(() => new THREE.Color(), []);
  useFrame(({ gl, camera, size, viewport: v }) => {
    lens.current?.position.set(0, 0, 15);
    const width = Math.max(1, Math.floor(size.width * v.dpr));
    const height = Math.max(1, Math.floor(size.height * v.dpr));
    if (target.width !== width || target.height !== height) target.setSize(width, height);
    const previous = gl.getRenderTarget();
    gl.getClearColor(clear);
    const alpha = gl.getClearAlpha();
    gl.setRenderTarget(target);
    gl.setClearColor(0x000000, 0);
    gl.clear(true, true, true);
    gl.render(privateScene, camera);
    gl.setRenderTarget(previous);
    gl.setClearColor(clear, alpha);
  });
  return (
    <>
      {createPortal(<WavePlane motion={motion} />, privateScene)}
      <mesh scale={[viewport.width, viewport.height, 1]} renderOrder={0}>
        <planeGeometry args={[1, 1]} />
        <meshBasicMaterial map={target.texture} toneMapped={false} transparent depthWrite={false} />
      </mesh>
      <mesh ref={lens} geometry={geometry} position={[0, 0, 15]} scale={0.42} rotation={[Math.PI / 2, 0, 0]} renderOrder={1}>
        <MeshTransmissionMaterial
          buffer={target.texture}
          transmission={1}
          ior={1.2}
          thickness={1.5}
          chromaticAberration={0.04}
          anisotropicBlur={0.06}
          distortion={0.08}
          distortionScale={0.25}
          samples={6}
          backside={false}
          toneMapped={false}
        />
      </mesh>
    </>
  );
}

// The glow moves at every frame the window draws, and each of those frames draws the glass again: under
// reduced motion (which includes a web view that draws without a GPU) and while the window lacks the
// focus the scene is drawn only when something asks for it (its first frame, a new size), so the orb
// stands still as the composer's metal ring does.
export default function LensOrbScene({ motion }: { motion?: MotionHolder }) {
  const still = useMotionStill();
  return (
    <div className="hero-lens-orb__r3f">
      <Canvas
        camera={{ position: [0, 0, 20], fov: 15 }}
        gl={{ alpha: true, antialias: true, premultipliedAlpha: false }}
        dpr={[1, 2]}
        frameloop={still ? "demand" : "always"}
      >
        <GlassLens motion={motion} />
      </Canvas>
    </div>
  );
}
