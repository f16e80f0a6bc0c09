// The full-window crop editor of a new wallpaper: the image covers the window, the user pans and zooms
// it (never uncovering the frame), and Done crops what the window would show.
import { useCallback, useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { PhotoMedia } from "../avatarPicker";
import { clampImageOffset, coverScale } from "../imageCrop";
import { InterfaceMockup } from "./WallpaperCard";
import { REFERENCE_WIDTH } from "./pickerModel";
import { useModalLayer } from "../../look/modalLayer";

export const CROP_ZOOM_STEP = 1.08;

export interface CropSource {
  uri: string;
  width?: number;
  height?: number;
}

export type CropOutcome = { kind: "cancelled" } | { kind: "done"; blob: Blob } | { kind: "error" };

interface Props {
  source: CropSource;
  media: PhotoMedia;
  cancelText: string;
  doneText: string;
  onEnd: (outcome: CropOutcome) => void;
}

function useWindowFrame() {
  const [frame, setFrame] = useState({ width: window.innerWidth, height: window.innerHeight });
  useEffect(() => {
    const onResize = () => setFrame({ width: window.innerWidth, height: window.innerHeight });
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return frame;
}

export function doneWidth(windowWidth: number): number {
  return Math.min(320, Math.max(200, windowWidth - 96));
}

export function WallpaperCropEditor({ source, media, cancelText, doneText, onEnd }: Props) {
  const frame = useWindowFrame();
  const given = source.width && source.height ? { width: source.width, height: source.height } : null;
  const [size, setSize] = useState<{ width: number; height: number } | null>(given);
  const [view, setView] = useState({ zoom: 1, x: 0, y: 0 });
  const [working, setWorking] = useState(false);
  const drag = useRef<{ id: number; x: number; y: number; panX: number; panY: number } | null>(null);
  const ended = useRef(false);
  const end = useCallback(
    (outcome: CropOutcome) => {
      if (ended.current) return;
      ended.current = true;
      onEnd(outcome);
    },
    [onEnd],
  );

  useEffect(() => {
    if (given) return;
    let live = true;
    media.readSize(source.uri).then(
      (s) => live && setSize(s),
      () => live && end({ kind: "error" }),
    );
    return () => {
      live = false;
    };
    // The source is fixed for the editor's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const clamp = useCallback(
    (x: number, y: number, zoom: number) => (size ? clampImageOffset(x, y, zoom, size.width, size.height, frame.width, frame.height) : { x: 0, y: 0 }),
    [size, frame.width, frame.height],
  );
  // A smaller window must still be covered: the shown pan is always the clamped one.
  const pan = clamp(view.x, view.y, view.zoom);

  // Over the wallpaper grid and the account hub: it takes Escape and the focus before them.
  const box = useRef<HTMLDivElement>(null);
  useModalLayer(true, box, { holdFocus: true, onEscape: () => !working && end({ kind: "cancelled" }) });

  const done = async () => {
    if (!size || working) return;
    setWorking(true);
    const at = clamp(view.x, view.y, view.zoom);
    try {
      const blob = await media.crop({
        uri: source.uri,
        imageWidth: size.width,
        imageHeight: size.height,
        frameWidth: frame.width,
        frameHeight: frame.height,
        translateX: at.x,
        translateY: at.y,
        userScale: view.zoom,
      });
      end({ kind: "done", blob });
    } catch {
      setWorking(false);
      end({ kind: "error" });
    }
  };

  const cover = size ? coverScale(size.width, size.height, frame.width, frame.height) : 1;
  const boxWidth = size ? size.width * cover : 0;
  const boxHeight = size ? size.height * cover : 0;
  return createPortal(
    <div
      ref={box}
      className="wp-crop"
      role="dialog"
      tabIndex={-1}
      aria-modal="true"
      aria-label={doneText}
      onWheel={(e) => {
        if (!size || e.deltaY === 0) return;
        setView((v) => {
          const zoom = Math.max(1, e.deltaY < 0 ? v.zoom * CROP_ZOOM_STEP : v.zoom / CROP_ZOOM_STEP);
          return { zoom, ...clamp(v.x, v.y, zoom) };
        });
      }}
      onPointerDown={(e) => {
        if (!size || working || e.button !== 0 || (e.target as HTMLElement).closest("button")) return;
        (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
        drag.current = { id: e.pointerId, x: e.clientX, y: e.clientY, panX: pan.x, panY: pan.y };
      }}
      onPointerMove={(e) => {
        const d = drag.current;
        if (!d) return;
        setView((v) => ({ zoom: v.zoom, ...clamp(d.panX + e.clientX - d.x, d.panY + e.clientY - d.y, v.zoom) }));
      }}
      onPointerUp={() => {
        drag.current = null;
      }}
    >
      {size ? (
        <img
          className="wp-crop-image"
          src={source.uri}
          alt=""
          draggable={false}
          data-testid="wallpaper-crop-image"
          data-zoom={view.zoom}
          data-pan-x={pan.x}
          data-pan-y={pan.y}
          style={{
            width: boxWidth,
            height: boxHeight,
            left: (frame.width - boxWidth) / 2,
            top: (frame.height - boxHeight) / 2,
            transform: `translate(${pan.x}px, ${pan.y}px) scale(${view.zoom})`,
          }}
        />
      ) : (
        <span className="wp-crop-wait">…</span>
      )}
      <InterfaceMockup scale={frame.width / REFERENCE_WIDTH} titleBar={false} sidebar composer composerBottom={72} />
      <button type="button" className="wp-crop-cancel" aria-label={cancelText} disabled={working} onClick={() => end({ kind: "cancelled" })}>
        <svg viewBox="0 0 24 24" width="16" height="16" aria-hidden="true">
          <path d="M6 6l12 12M18 6L6 18" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
        </svg>
      </button>
      <button type="button" className="wp-crop-done" style={{ width: doneWidth(frame.width) }} disabled={!size || working} onClick={() => void done()}>
        {doneText}
      </button>
    </div>,
    document.body,
  );
}
