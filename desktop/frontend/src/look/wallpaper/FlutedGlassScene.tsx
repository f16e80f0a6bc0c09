// The fluted-glass wallpaper: a chunk of its own, fetched the first time a fluted preset shows.
import { useEffect, useRef } from "react";
import { startFlutedGlass } from "./flutedGlass";
import type { FlutedPreset } from "./flutedPresets";
import { useReducedMotion } from "./reducedMotion";

export interface FlutedGlassSceneProps {
  preset: FlutedPreset;
  media?: string;
  className?: string;
}

export default function FlutedGlassScene({ preset, media, className }: FlutedGlassSceneProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const reducedMotion = useReducedMotion();
  useEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    const scene = startFlutedGlass(box, { preset, media, animate: !reducedMotion });
    return () => scene.destroy();
  }, [preset, media, reducedMotion]);
  const classes = ["background-shader", "background-shader--fluted", className].filter(Boolean).join(" ");
  return <div ref={boxRef} className={classes} aria-hidden="true" data-testid="fluted-glass" />;
}
