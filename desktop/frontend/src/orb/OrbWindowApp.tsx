// The orb window: no chat state of its own. It shows what the main window publishes in "orb:state",
// answers with "orb:command", and places, sizes, drags and remembers its own window.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useLocale } from "../i18n/locale";
import { listen } from "../shell/bridge";
import { ORB_STATE_EVENT, sendOrbCommand, type OrbState, type OrbToolId } from "../shell/orb";
import { currentWindow, onFocusChanged, onMoved, onScaleChanged, type ShellWindow } from "../shell/windows";
import { OrbDock, type MenuState } from "./OrbDock";
import { fitChain, fitOrbWindow, ORB_SAVE_DELAY_MS, placeOrbWindow, saveOrbPosition, type ControlsOffset } from "./orbWindow";
import "./orb.css";

export const ORB_MENU_CLOSE_MS = 140;
export const ORB_DRAG_THRESHOLD = 4;

/** How much the lens orb's wave moves for a voice state. */
export function orbMotion(state: OrbState | null): number {
  if (!state || state.voiceState === "idle") return 0;
  return state.voiceState === "speaking" ? 0.8 : 0.35;
}

const LEFT_TO_TARGET = 'textarea, button, input, a, [role="menu"], [role="listbox"]';

export function OrbWindowApp() {
  const { locale: t, code } = useLocale();
  const [state, setState] = useState<OrbState | null>(null);
  const [typing, setTyping] = useState(false);
  const [draft, setDraft] = useState("");
  const [menu, setMenu] = useState<MenuState>("closed");
  const menuTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const motion = useRef(0);
  motion.current = orbMotion(state);
  const lastTextAt = useRef(0);
  lastTextAt.current = state?.bubble?.lastTextAt ?? 0;
  // Read by the window's handlers, installed once.
  const live = useRef({ draft, menu, typing });
  live.current = { draft, menu, typing };

  const openMenu = useCallback(() => {
    if (menuTimer.current) clearTimeout(menuTimer.current);
    menuTimer.current = null;
    setMenu("open");
  }, []);
  const closeMenu = useCallback((animated: boolean) => {
    if (menuTimer.current) clearTimeout(menuTimer.current);
    menuTimer.current = null;
    if (!animated) return setMenu("closed");
    setMenu((m) => (m === "closed" ? m : "closing"));
    menuTimer.current = setTimeout(() => {
      menuTimer.current = null;
      setMenu("closed");
    }, ORB_MENU_CLOSE_MS);
  }, []);
  useEffect(() => () => void (menuTimer.current && clearTimeout(menuTimer.current)), []);

  useEffect(() => {
    const stop = listen(ORB_STATE_EVENT, (payload) => setState(payload as OrbState));
    void sendOrbCommand({ type: "ready" });
    return stop;
  }, []);

  const win = useRef<ShellWindow | null>(null);
  useEffect(() => {
    document.body.classList.add("orb-mode-active");
    const offset: ControlsOffset = { current: 0 };
    let stopped = false;
    const alive = () => !stopped;
    let saveTimer: ReturnType<typeof setTimeout> | null = null;
    const unsubscribe: (() => void)[] = [];
    let observer: ResizeObserver | null = null;
    const chain = fitChain(async () => {
      if (win.current) await fitOrbWindow(win.current, offset, alive);
    });
    chain.first(async () => {
      const w = await currentWindow();
      if (!w || stopped) return;
      win.current = w;
      unsubscribe.push(
        onMoved(w.label, () => {
          if (saveTimer) clearTimeout(saveTimer);
          saveTimer = setTimeout(() => void saveOrbPosition(w), ORB_SAVE_DELAY_MS);
        }),
        onScaleChanged(w.label, () => chain.request()),
        onFocusChanged(w.label, (focused) => {
          if (focused || live.current.draft.trim() !== "") return;
          setTyping(false);
          closeMenu(false);
        }),
      );
      await placeOrbWindow(w, offset, alive);
    });
    const root = document.querySelector(".orb-mode");
    if (root && typeof ResizeObserver === "function") {
      observer = new ResizeObserver(() => chain.request());
      observer.observe(root);
    }
    return () => {
      stopped = true;
      chain.stop();
      observer?.disconnect();
      if (saveTimer) clearTimeout(saveTimer);
      for (const stop of unsubscribe) stop();
      document.body.classList.remove("orb-mode-active");
    };
  }, [closeMenu]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.isComposing) return;
      e.preventDefault();
      if (live.current.menu === "open") closeMenu(true);
      else setTyping(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [closeMenu]);

  const signedIn = state?.signedIn === true;
  const send = () => {
    const text = draft.trim();
    if (!text || !signedIn || state?.busy) return;
    void sendOrbCommand({ type: "send", text });
    setDraft("");
    closeMenu(true);
    setTyping(false);
  };

  const press = useRef<(() => void) | null>(null);
  useEffect(() => () => press.current?.(), []);
  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    const target = e.target as Element;
    if (target.closest(LEFT_TO_TARGET)) return;
    e.preventDefault();
    const start = { x: e.screenX, y: e.screenY };
    const onPet = target.closest(".orb-mode__pet") !== null;
    const drop = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      press.current = null;
    };
    const onMove = (m: PointerEvent) => {
      if (Math.hypot(m.screenX - start.x, m.screenY - start.y) < ORB_DRAG_THRESHOLD) return;
      drop();
      void win.current?.startDragging().catch(() => {});
    };
    const onUp = () => {
      drop();
      if (onPet) void sendOrbCommand({ type: "open" });
    };
    press.current?.();
    press.current = drop;
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
  };

  return (
    <div className="orb-mode" data-testid="orb-app" onPointerDown={onPointerDown}>
      <OrbDock
        t={t}
        localeCode={code}
        state={state}
        typing={typing}
        draft={draft}
        menu={menu}
        motion={motion}
        lastTextAt={lastTextAt}
        onDraft={setDraft}
        onSend={send}
        onTalk={() => void sendOrbCommand(signedIn ? { type: "voice", on: true } : { type: "open" })}
        onStopTalk={() => void sendOrbCommand({ type: "voice", on: false })}
        onType={() => (signedIn ? setTyping(true) : void sendOrbCommand({ type: "open" }))}
        onBubble={() => void sendOrbCommand({ type: "open", bubble: true })}
        onToggleMenu={() => (menu === "open" ? closeMenu(true) : openMenu())}
        onTool={(id: OrbToolId) => void sendOrbCommand({ type: "tool", id })}
      />
    </div>
  );
}
