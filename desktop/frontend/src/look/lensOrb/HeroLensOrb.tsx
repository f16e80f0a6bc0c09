// The program's animated orb. The lens scene (three.js and the model) is a chunk of its own, loaded when
// an orb first shows; the flat rendering is this module's own and draws at once.
import { lazy, Suspense } from "react";
import { LensOrbErrorBoundary } from "./LensOrbErrorBoundary";
import { preloadLensModel } from "./lensModel";
import { ShaderOrbCanvas, webglOffered } from "./ShaderOrbCanvas";
import { ORB_WAVE_PRESET } from "./waveGlow";
import "./lensOrb.css";

const LensOrbScene = lazy(() => import("./LensOrbScene"));

if (typeof document !== "undefined") preloadLensModel();

export interface HeroLensOrbProps {
  transparent?: boolean;
  motion?: { current: number } | null;
}

export function HeroLensOrb({ transparent = false, motion = null }: HeroLensOrbProps) {
  // Without WebGL the lens scene would only fail into the flat rendering, which would fail in turn.
  const lens = !transparent && webglOffered();
  return (
    <div className="hero-lens-orb" aria-hidden="true" data-testid="hero-lens-orb">
      {transparent ? (
        <div className="hero-lens-orb__shader">
          <ShaderOrbCanvas preset={ORB_WAVE_PRESET} motion={motion} />
        </div>
      ) : (
        lens && (
          <LensOrbErrorBoundary motion={motion}>
            <Suspense fallback={null}>
              <LensOrbScene motion={motion} />
            </Suspense>
          </LensOrbErrorBoundary>
        )
      )}
    </div>
  );
}
