import { useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useLocale } from "../../i18n/locale";
import type { Toast } from "./ToastProvider";
import "./toast.css";

function Badge({ tone }: { tone: Toast["tone"] }) {
  return (
    <span className={`toast-badge toast-badge--${tone}`} aria-hidden="true">
      {tone === "error" ? (
        <svg viewBox="0 0 24 24" width="14" height="14">
          <path d="M12 6v8" stroke="currentColor" strokeWidth="2.4" strokeLinecap="round" />
          <circle cx="12" cy="18" r="1.5" fill="currentColor" />
        </svg>
      ) : (
        <svg viewBox="0 0 24 24" width="14" height="14">
          <path d="M6 12.5l4 4 8-9" fill="none" stroke="currentColor" strokeWidth="2.4" strokeLinecap="round" strokeLinejoin="round" />
        </svg>
      )}
    </span>
  );
}

/** Marks the controls of a dialog or panel that a toast must never cover. */
export const TOAST_CLEAR = "data-toast-clear";
const GAP = 8;

interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/** How far down the card goes so that it covers none of `controls`: below every row of them it would meet. */
export function toastShift(card: Box, controls: readonly Box[]): number {
  let shift = 0;
  for (let moved = true; moved;) {
    moved = false;
    for (const c of controls) {
      const meets = c.left < card.right && c.right > card.left && c.top < card.bottom + shift && c.bottom > card.top + shift;
      if (meets) {
        shift = c.bottom + GAP - card.top;
        moved = true;
      }
    }
  }
  return shift;
}

export function ToastView({ toast, onClose }: { toast: Toast | null; onClose: () => void }) {
  const { locale: t } = useLocale();
  const card = useRef<HTMLDivElement>(null);
  const [shift, setShift] = useState(0);
  useLayoutEffect(() => {
    if (!toast || !card.current) return;
    const own = card.current.getBoundingClientRect();
    const base = { top: own.top - shift, bottom: own.bottom - shift, left: own.left, right: own.right };
    const controls = [...document.querySelectorAll(`[${TOAST_CLEAR}]`)].map((el) => el.getBoundingClientRect());
    setShift(toastShift(base, controls));
    // Placed once per toast: a card that moved while shown would be hard to read and to close.
  }, [toast]);
  return createPortal(
    <div className="toast-overlay" role="status" aria-live="polite">
      {toast && (
        <div
          ref={card}
          className={`toast-card toast-card--${toast.tone} animate-norwenthal-toast-in`}
          data-tone={toast.tone}
          style={shift ? { transform: `translateY(${shift}px)` } : undefined}
        >
          <Badge tone={toast.tone} />
          <span className="toast-text">{toast.text}</span>
          <button type="button" className="toast-close" aria-label={t.toastClose} onClick={onClose}>
            <svg viewBox="0 0 24 24" width="14" height="14" aria-hidden="true">
              <path d="M7 7l10 10M17 7L7 17" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
            </svg>
          </button>
        </div>
      )}
    </div>,
    document.body,
  );
}
