// A tooltip for a control: shown a moment after the pointer or the focus arrives, centred above the
// control (below it when there is no room above), never closer than 8 px to the window's edges.
import { cloneElement, useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type ReactElement } from "react";
import { createPortal } from "react-dom";

export const HOVER_TIP_DELAY_MS = 420;
const GAP = 8;
const EDGE = 8;

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Where the tip goes: its top-left corner in window pixels. */
export function hoverTipPlacement(
  anchor: Rect,
  tip: { width: number; height: number },
  view: { width: number; height: number },
): { left: number; top: number } {
  const centred = anchor.left + anchor.width / 2 - tip.width / 2;
  const left = Math.max(EDGE, Math.min(centred, view.width - EDGE - tip.width));
  const above = anchor.top - GAP - tip.height;
  const top = above >= EDGE ? above : Math.min(anchor.top + anchor.height + GAP, view.height - EDGE - tip.height);
  return { left, top: Math.max(EDGE, top) };
}

export function HoverTip({ label, children }: { label: string; children: ReactElement<Record<string, unknown>> }) {
  const text = label.trim();
  const id = useId();
  const anchor = useRef<HTMLSpanElement>(null);
  const tip = useRef<HTMLDivElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [shown, setShown] = useState(false);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  const hide = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    setShown(false);
    setPlace(null);
  }, []);
  const showSoon = useCallback(() => {
    if (!text || timer.current !== null) return;
    timer.current = setTimeout(() => {
      timer.current = null;
      setShown(true);
    }, HOVER_TIP_DELAY_MS);
  }, [text]);

  useLayoutEffect(() => {
    if (!shown || !anchor.current || !tip.current) return;
    const a = anchor.current.getBoundingClientRect();
    const t = tip.current.getBoundingClientRect();
    setPlace(hoverTipPlacement(a, t, { width: window.innerWidth, height: window.innerHeight }));
  }, [shown]);

  useEffect(() => {
    if (!shown) return;
    window.addEventListener("scroll", hide, true);
    window.addEventListener("resize", hide);
    return () => {
      window.removeEventListener("scroll", hide, true);
      window.removeEventListener("resize", hide);
    };
  }, [shown, hide]);
  useEffect(() => hide, [hide]);

  const visible = shown && text !== "";
  return (
    <span ref={anchor} className="hover-tip-anchor" onPointerEnter={showSoon} onPointerLeave={hide} onFocus={showSoon} onBlur={hide}>
      {visible ? cloneElement(children, { "aria-describedby": id }) : children}
      {visible &&
        createPortal(
          <div
            ref={tip}
            id={id}
            role="tooltip"
            className="desktop-hover-tip"
            style={{ position: "fixed", left: place?.left ?? 0, top: place?.top ?? 0, visibility: place ? "visible" : "hidden" }}
          >
            {text}
          </div>,
          document.body,
        )}
    </span>
  );
}
