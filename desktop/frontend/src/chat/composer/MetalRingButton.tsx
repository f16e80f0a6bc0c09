// A round button whose rim is a thin ring of animated liquid metal around a gradient disc with an
// icon in the middle; the composer's send button is one. The metal is one small WebGL 2 canvas run by
// the shader library, masked to the ring; without WebGL 2 the ring stays empty and the button works.
// The metal stands still under reduced motion (which includes a web view that draws without a GPU) and
// while the window lacks the focus: each frame it draws has the whole window drawn again. Under reduced
// motion the button also changes at once when pressed or disabled, without its fade.
import { useEffect, useId, useRef, useState, type CSSProperties } from "react";
import { useMotionStill } from "../../look/windowFocus";
import { useReducedMotion } from "../../look/wallpaper/reducedMotion";
import { InlineSvgIcon } from "./InlineSvgIcon";

export interface MetalRingButtonProps {
  size?: number;
  strokeWidth?: number;
  iconSize?: number;
  innerTop?: string;
  innerBottom?: string;
  iconColor?: string;
  iconSvg?: string;
  onClick?: () => void;
  disabled?: boolean;
  "aria-label"?: string;
  title?: string;
  className?: string;
}

const PRESSED_SCALE = 0.92;

/** The built-in arrow: a corner at the top right and a diagonal into it, turned to point up. */
function Arrow({ size }: { size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 1024 1024" fill="currentColor" aria-hidden="true">
      <g transform="rotate(-45 512 512)">
        <polygon points="320,176 848,176 848,704 752,704 752,272 320,272" />
        <polygon points="190,766 746,210 814,278 258,834" />
      </g>
    </svg>
  );
}

type Mount = { dispose(): void; setSpeed(speed: number): void };

const MOVING = 1;
const STILL = 0;

/** Starts the metal in `box` at `speed`; null when the library or WebGL 2 is not there. */
async function mountMetal(box: HTMLElement, speed: number): Promise<Mount | null> {
  // A page without WebGL 2 (no GPU, or a test page) keeps the ring empty without asking the library.
  if (typeof WebGL2RenderingContext === "undefined") return null;
  try {
    const lib = await import("@paper-design/shaders");
    const sizing = lib.defaultObjectSizing;
    return new lib.ShaderMount(
      box,
      lib.liquidMetalFragmentShader,
      {
        u_colorBack: lib.getShaderColorFromString("#00000000"),
        u_colorTint: lib.getShaderColorFromString("#ffffff"),
        u_repetition: 1.6,
        u_softness: 0.45,
        u_shiftRed: 0.35,
        u_shiftBlue: 0.35,
        u_distortion: 0,
        u_contour: 0,
        u_angle: 120,
        u_shape: lib.LiquidMetalShapes.circle,
        u_isImage: false,
        u_fit: lib.ShaderFitOptions[sizing.fit],
        u_scale: 1.6,
        u_rotation: sizing.rotation,
        u_originX: sizing.originX,
        u_originY: sizing.originY,
        u_offsetX: 0.1,
        u_offsetY: -0.1,
        u_worldWidth: sizing.worldWidth,
        u_worldHeight: sizing.worldHeight,
      },
      undefined,
      speed,
    );
  } catch {
    return null;
  }
}

export function MetalRingButton({
  size = 38,
  strokeWidth = 2,
  iconSize = 14,
  innerTop = "#e87a3a",
  innerBottom = "#8c3b12",
  iconColor = "#ffffff",
  iconSvg = "",
  onClick,
  disabled = false,
  "aria-label": ariaLabel,
  title,
  className,
}: MetalRingButtonProps) {
  const maskId = `metal-ring-${useId().replace(/[^A-Za-z0-9_-]/g, "")}`;
  const metal = useRef<HTMLDivElement>(null);
  const [pressed, setPressed] = useState(false);
  const speed = useMotionStill() ? STILL : MOVING;
  const reduced = useReducedMotion();
  const mounted = useRef<Mount | null>(null);
  // Read when the library has loaded, which may be after the speed changed.
  const wanted = useRef(speed);
  wanted.current = speed;

  useEffect(() => {
    const box = metal.current;
    if (!box) return;
    let gone = false;
    void mountMetal(box, wanted.current).then((m) => {
      if (gone) return m?.dispose();
      mounted.current = m;
      m?.setSpeed(wanted.current);
    });
    return () => {
      gone = true;
      mounted.current?.dispose();
      mounted.current = null;
    };
  }, []);

  useEffect(() => {
    mounted.current?.setSpeed(speed);
  }, [speed]);

  const circle: CSSProperties = { position: "absolute", borderRadius: "50%" };
  const r = size / 2 - strokeWidth / 2;
  return (
    <button
      type="button"
      className={className ? `metal-ring-button ${className}` : "metal-ring-button"}
      aria-label={ariaLabel}
      title={title}
      disabled={disabled}
      onClick={disabled ? undefined : onClick}
      onPointerDown={() => !disabled && setPressed(true)}
      onPointerUp={() => setPressed(false)}
      onPointerLeave={() => setPressed(false)}
      style={{
        position: "relative",
        width: size,
        height: size,
        padding: 0,
        border: 0,
        borderRadius: "50%",
        background: "transparent",
        cursor: disabled ? "not-allowed" : "pointer",
        opacity: disabled ? 0.5 : 1,
        transform: `scale(${pressed && !disabled ? PRESSED_SCALE : 1})`,
        transition: reduced ? "none" : "opacity 0.2s ease, transform 0.1s ease",
        flex: "none",
      }}
    >
      <svg width={0} height={0} style={{ position: "absolute" }} aria-hidden="true">
        <defs>
          <mask id={maskId} maskUnits="userSpaceOnUse" x={0} y={0} width={size} height={size}>
            <rect width={size} height={size} fill="black" />
            <circle cx={size / 2} cy={size / 2} r={r} fill="none" stroke="white" strokeWidth={strokeWidth} />
          </mask>
        </defs>
      </svg>
      <div
        ref={metal}
        className="metal-ring-metal"
        style={{ ...circle, inset: 0, mask: `url(#${maskId})`, WebkitMask: `url(#${maskId})`, filter: "contrast(1.4) brightness(1.2)" }}
      />
      <span
        className="metal-ring-disc"
        style={{
          ...circle,
          inset: strokeWidth,
          background: `linear-gradient(to bottom, ${innerTop}, ${innerBottom})`,
          boxShadow: "inset 0 1px 3px rgba(255, 255, 255, 0.25), inset 0 -4px 8px rgba(0, 0, 0, 0.6)",
        }}
      />
      <span
        className="metal-ring-icon"
        style={{
          position: "absolute",
          left: (size - iconSize) / 2,
          top: (size - iconSize) / 2,
          width: iconSize,
          height: iconSize,
          color: iconColor,
          pointerEvents: "none",
          display: "flex",
          alignItems: "center",
          justifyContent: "center",
        }}
      >
        {iconSvg.trim() ? <InlineSvgIcon src={iconSvg} size={iconSize} color={iconColor} /> : <Arrow size={iconSize} />}
      </span>
    </button>
  );
}
