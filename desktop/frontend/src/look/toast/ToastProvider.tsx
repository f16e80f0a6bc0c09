import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { trimToastMessage } from "./trimToastMessage";
import { ToastView } from "./ToastView";

export type ToastTone = "success" | "error";
export const TOAST_DURATION_MS = 2500;

export interface Toast {
  text: string;
  tone: ToastTone;
}

export interface ToastApi {
  showToast: (message: string, tone?: ToastTone | string) => void;
}

const noop: ToastApi = { showToast: () => {} };
const ToastContext = createContext<ToastApi>(noop);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toast, setToast] = useState<Toast | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const showToast = useCallback((message: string, tone: ToastTone | string = "success") => {
    const text = trimToastMessage(message);
    if (!text) return;
    cancelTimer();
    // Only "error" has a look of its own; any other tone reads as a confirmation.
    setToast({ text, tone: tone === "error" ? "error" : "success" });
    timer.current = setTimeout(() => {
      timer.current = null;
      setToast(null);
    }, TOAST_DURATION_MS);
  }, []);

  const close = useCallback(() => {
    cancelTimer();
    setToast(null);
  }, []);

  useEffect(() => cancelTimer, []);

  const api = useMemo(() => ({ showToast }), [showToast]);
  return (
    <ToastContext.Provider value={api}>
      {children}
      <ToastView toast={toast} onClose={close} />
    </ToastContext.Provider>
  );
}

/** Outside a ToastProvider, showToast does nothing. */
export function useToast(): ToastApi {
  return useContext(ToastContext);
}
