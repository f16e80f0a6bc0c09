import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { Copy, Minus, Orbit, Square, X } from "lucide-react";
import type { LocaleStrings } from "../i18n/types";
import { PRODUCT_NAME } from "../shell/identity";
import { currentWindow, type ShellWindow } from "../shell/windows";

const SETTLE_MS = 400;

/**
 * The window this page is in, and whether it is maximized. The window has no system frame, so nothing
 * else tells the page of a maximize by the window manager (a double click on the drag region, a key):
 * the state is read again whenever the page's size changes, which every maximize and restore does.
 * Outside the desktop shell there is no window to act on, and no buttons.
 */
function useShellWindow(): { win: ShellWindow | null; maximized: boolean; windowAction(op: () => Promise<void>): () => void } {
  const [win, setWin] = useState<ShellWindow | null>(null);
  const [maximized, setMaximized] = useState(false);
  const live = useRef(true);
  const read = useCallback((w: ShellWindow | null) => {
    w?.isMaximized().then(
      (value) => live.current && setMaximized(value),
      () => {},
    );
  }, []);
  useEffect(() => {
    live.current = true;
    let found: ShellWindow | null = null;
    // The window manager tells the new size and the new state in separate messages, the size often
    // first: the state is read at once and again once the resizing has settled.
    let settle: ReturnType<typeof setTimeout> | undefined;
    const onResize = () => {
      read(found);
      clearTimeout(settle);
      settle = setTimeout(() => read(found), SETTLE_MS);
    };
    void currentWindow().then((w) => {
      if (!live.current || !w) return;
      found = w;
      setWin(w);
      read(w);
    });
    window.addEventListener("resize", onResize);
    return () => {
      live.current = false;
      clearTimeout(settle);
      window.removeEventListener("resize", onResize);
    };
  }, [read]);
  // A failed window operation leaves the window as it was; there is nothing more to tell the user.
  const windowAction = (op: () => Promise<void>) => () =>
    void op().then(
      () => read(win),
      () => {},
    );
  return { win, maximized, windowAction };
}

export function TitleBar({
  t,
  orbMode,
  signedIn,
  onToggleOrb,
  voice,
}: {
  t: LocaleStrings;
  orbMode: boolean;
  signedIn: boolean;
  onToggleOrb: () => void;
  /** The main window's voice button. */
  voice?: ReactNode;
}) {
  const label = orbMode ? t.orbModeExit : t.orbModeEnter;
  const { win, maximized, windowAction } = useShellWindow();
  const sizeLabel = maximized ? t.windowRestore : t.windowMaximize;
  return (
    // A notice moves down below the bar rather than cover the window's buttons.
    <header className="title-bar" data-toast-clear>
      <span className="title-bar-name" data-drag-region>
        {PRODUCT_NAME}
      </span>
      <span className="title-bar-drag" data-drag-region />
      {voice}
      <button
        type="button"
        className="title-bar-button"
        title={label}
        aria-label={label}
        aria-pressed={orbMode}
        disabled={!signedIn && !orbMode}
        onClick={onToggleOrb}
      >
        <Orbit size={16} aria-hidden="true" />
      </button>
      {win && (
        <span className="title-bar-window-buttons">
          <button
            type="button"
            className="title-bar-button"
            data-window-button="minimize"
            title={t.windowMinimize}
            aria-label={t.windowMinimize}
            onClick={windowAction(win.minimize)}
          >
            <Minus size={16} aria-hidden="true" />
          </button>
          <button
            type="button"
            className="title-bar-button"
            data-window-button="maximize"
            data-maximized={maximized}
            title={sizeLabel}
            aria-label={sizeLabel}
            onClick={windowAction(maximized ? win.unmaximize : win.maximize)}
          >
            {maximized ? <Copy size={14} aria-hidden="true" /> : <Square size={14} aria-hidden="true" />}
          </button>
          <button
            type="button"
            className="title-bar-button title-bar-button--close"
            data-window-button="close"
            title={t.windowClose}
            aria-label={t.windowClose}
            onClick={windowAction(win.close)}
          >
            <X size={16} aria-hidden="true" />
          </button>
        </span>
      )}
    </header>
  );
}
