// The "prism" wallpaper: a glass prism turning slowly in black space among faint drifting stars. A chunk
// of its own; everything it shows comes from the embedded model or is made here, nothing is fetched.
import { Canvas, useFrame, useThree } from "@react-three/fiber";
import { ContactShadows, Environment, Lightformer, MeshTransmissionMaterial, useGLTF } from "@react-three/drei";
import { Bloom, EffectComposer } from "@react-three/postprocessing";
import { createContext, Suspense, useContext, useEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { PRISM_MODEL_URL, prismGeometry } from "./prismModel";
import {
  buildStarField,
  cameraStep,
  driftStars,
  pointerTarget,
  prismIntro,
  prismScale,
  PRISM_SPIN,
  PRISM_TILT,
  STAR_BASE_SIZE,
  STAR_SPIN,
  starOpacity,
  type Pointer,
} from "./prismMotion";
import { useReducedMotion } from "./reducedMotion";

/** The intro's value, written by the prism and read by the stars. */
interface IntroRef {
  current: number;
}
const IntroContext = createContext<IntroRef>({ current: 1 });

const ReducedMotionContext = createContext(false);

function Prism() {
  const reduced = useContext(ReducedMotionContext);
  const intro = useContext(IntroContext);
  const gltf = useGLTF(PRISM_MODEL_URL, false, false);
  const geometry = useMemo(() => prismGeometry(gltf), [gltf]);
  const group = useRef<THREE.Group>(null);
  const started = useRef<number | null>(null);
  useFrame(({ clock }) => {
    const now = clock.getElapsedTime();
    if (started.current === null) started.current = now;
    const value = prismIntro(now - started.current, reduced);
    intro.current = value;
    const g = group.current;
    if (!g) return;
    g.scale.setScalar(prismScale(value));
    if (!reduced) {
      g.rotation.y = now * PRISM_SPIN;
      g.rotation.x = Math.sin(now * 0.2) * PRISM_TILT;
    }
  });
  return (
    <group position={[0, 0, 0.55]} scale={1.35}>
      <group ref={group} scale={prismScale(reduced ? 1 : 0)}>
        <mesh geometry={geometry} position={[0, 0, 0.6]} renderOrder={10}>
          <MeshTransmissionMaterial
            color="#ffffff"
            metalness={0}
            clearcoat={1}
            transmission={1}
            thickness={0.32}
            roughness={0}
            ior={1.5}
            anisotropy={0.03}
            chromaticAberration={0.07}
            anisotropicBlur={0}
            distortion={0.01}
            distortionScale={0.1}
            temporalDistortion={0}
            samples={12}
            resolution={768}
            backside
            backsideThickness={0.15}
            toneMapped
          />
        </mesh>
      </group>
    </group>
  );
}

const STAR_SIZE_KEY = "home-hero-stars-asize";

function Stars() {
  const reduced = useContext(ReducedMotionContext);
  const intro = useContext(IntroContext);
  const points = useRef<THREE.Points>(null);
  const { geometry, material, velocities } = useMemo(() => {
    const field = buildStarField(Math.random);
    const geometry = new THREE.BufferGeometry();
    const position = new THREE.BufferAttribute(field.positions, 3);
    position.setUsage(THREE.DynamicDrawUsage);
    geometry.setAttribute("position", position);
    geometry.setAttribute("color", new THREE.BufferAttribute(field.colors, 3));
    geometry.setAttribute("aSize", new THREE.BufferAttribute(field.sizes, 1));
    const material = new THREE.PointsMaterial({
      size: STAR_BASE_SIZE,
      vertexColors: true,
      transparent: true,
      blending: THREE.AdditiveBlending,
      depthWrite: false,
      sizeAttenuation: true,
      opacity: starOpacity(reduced ? 1 : 0),
    });
    // Each star's own size: one attribute more in the point material's vertex stage.
    material.onBeforeCompile = (shader) => {
      shader.vertexShader = shader.vertexShader
        .replace("#include <common>", "#include <common>\nattribute float aSize;")
        .replace("gl_PointSize = size;", "gl_PointSize = size * aSize;");
    };
    material.customProgramCacheKey = () => STAR_SIZE_KEY;
    return { geometry, material, velocities: field.velocities };
    // Built once per scene; the reduced-motion start only sets the first opacity.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(
    () => () => {
      geometry.dispose();
      material.dispose();
    },
    [geometry, material],
  );
  useFrame((_, delta) => {
    material.opacity = starOpacity(intro.current);
    if (reduced) return;
    if (points.current) points.current.rotation.y += delta * STAR_SPIN;
    const position = geometry.getAttribute("position") as THREE.BufferAttribute;
    driftStars(position.array as Float32Array, velocities, delta);
    position.needsUpdate = true;
  });
  return <points ref={points} geometry={geometry} material={material} />;
}

function CameraRig() {
  const reduced = useContext(ReducedMotionContext);
  const camera = useThree((s) => s.camera);
  const target = useRef<Pointer>({ x: 0, y: 0 });
  const smoothed = useRef<Pointer>({ x: 0, y: 0 });
  useEffect(() => {
    if (reduced) return;
    const onMove = (e: PointerEvent) => {
      target.current = pointerTarget(e.clientX, e.clientY, window.innerWidth, window.innerHeight);
    };
    window.addEventListener("pointermove", onMove, { passive: true });
    return () => window.removeEventListener("pointermove", onMove);
  }, [reduced]);
  useFrame(({ clock }) => {
    const step = cameraStep(clock.getElapsedTime(), smoothed.current, target.current, reduced);
    smoothed.current = step.smoothed;
    camera.position.set(...step.position);
    camera.lookAt(0, 0, 0);
  });
  return null;
}

function Lights() {
  return (
    <>
      <ambientLight intensity={0.08} />
      <directionalLight position={[5, 4, 8]} intensity={0.28} color="#e8eef8" />
      <pointLight position={[-2.5, -1.5, 3]} intensity={0.12} color="#ff5900" distance={14} />
      <Environment resolution={256} frames={1} background={false}>
        <Lightformer form="rect" intensity={3.2} color="#eef2f8" position={[0, 5, -2]} rotation={[Math.PI / 2, 0, 0]} scale={[8, 0.35, 1]} />
        <Lightformer form="rect" intensity={2.4} color="#d7e2f2" position={[-5, 1.2, 0]} rotation={[0, Math.PI / 2, 0]} scale={[10, 0.12, 1]} />
        <Lightformer form="rect" intensity={1.8} color="#c8d4e6" position={[5.5, 0.5, 1]} rotation={[0, -Math.PI / 2, 0]} scale={[8, 0.2, 1]} />
        <Lightformer form="rect" intensity={1.4} color="#f2f5fa" position={[0, -3.5, 2]} rotation={[-Math.PI / 2, 0, 0]} scale={[5, 0.25, 1]} />
        <Lightformer form="ring" intensity={1.6} color="#ff5900" position={[-4, 2.5, -3]} rotation={[0, 0.4, 0]} scale={[3.5, 3.5, 1]} />
      </Environment>
    </>
  );
}

export default function PrismScene() {
  const reduced = useReducedMotion();
  const intro = useMemo<IntroRef>(() => ({ current: reduced ? 1 : 0 }), [reduced]);
  return (
    <div className="background-shader" aria-hidden="true" data-testid="prism-scene" data-reduced-motion={reduced ? "true" : "false"}>
      <Canvas
        camera={{ position: [0, 0.08, 18], fov: 18, near: 0.1, far: 80 }}
        dpr={[1, 1.5]}
        frameloop="always"
        gl={{ alpha: false, antialias: true, powerPreference: "high-performance" }}
      >
        <ReducedMotionContext.Provider value={reduced}>
          <IntroContext.Provider value={intro}>
            <color attach="background" args={["#000000"]} />
            <Lights />
            <ContactShadows position={[0, -1.85, 0]} opacity={0.4} scale={7} blur={2.8} far={4.5} color="#000000" frames={1} />
            <CameraRig />
            <Suspense fallback={null}>
              <Prism />
            </Suspense>
            <Stars />
            {!reduced && (
              <EffectComposer multisampling={0}>
                <Bloom intensity={0.22} luminanceThreshold={0.8} luminanceSmoothing={0.5} mipmapBlur />
              </EffectComposer>
            )}
          </IntroContext.Provider>
        </ReducedMotionContext.Provider>
      </Canvas>
    </div>
  );
}
