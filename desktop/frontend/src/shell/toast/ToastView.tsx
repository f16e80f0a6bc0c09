import { createPortal } from "react-dom";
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

export function ToastView({ toast, onClose }: { toast: Toast | null; onClose: () => void }) {
  return createPortal(
    <div className="toast-overlay" role="status" aria-live="polite">
      {toast && (
        <div className={`toast-card toast-card--${toast.tone} animate-norwenthal-toast-in`} data-tone={toast.tone}>
          <Badge tone={toast.tone} />
          <span className="toast-text">{toast.text}</span>
          <button type="button" className="toast-close" aria-label="Close" onClick={onClose}>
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
