import { useEffect, useState, useSyncExternalStore } from "react";
import { drawsInSoftware } from "../shell/graphics";
import { useReducedMotion } from "./wallpaper/reducedMotion";

// The main page marks its body while the window lacks the focus (useChatCore); looks that cost drawing
// time read the mark to stand still.
export const UNFOCUSED_CLASS = "window-unfocused";

function unfocused(): boolean {
  return typeof document !== "undefined" && document.body.classList.contains(UNFOCUSED_CLASS);
}

function subscribe(onChange: () => void): () => void {
  if (typeof MutationObserver !== "function" || typeof document === "undefined") return () => {};
  const watch = new MutationObserver(onChange);
  watch.observe(document.body, { attributes: true, attributeFilter: ["class"] });
  return () => watch.disconnect();
}

/** Whether the main window has lost the focus, following its changes. */
function useWindowUnfocused(): boolean {
  return useSyncExternalStore(subscribe, unfocused, () => false);
}

/** Whether an endless motion stands still: reduced motion is asked for, or the window lacks the focus. */
export function useMotionStill(): boolean {
  const reduced = useReducedMotion();
  const unfocused = useWindowUnfocused();
  return reduced || unfocused;
}

/** Whether the web view draws on the CPU; false until the shell has answered. */
function useDrawsInSoftware(): boolean {
  const [software, setSoftware] = useState(false);
  useEffect(() => {
    let gone = false;
    void drawsInSoftware().then((answer) => !gone && setSoftware(answer));
    return () => {
      gone = true;
    };
  }, []);
  return software;
}

/**
 * Whether an endless motion drawn with WebGL stands still: as useMotionStill, and also where the web view
 * draws without a GPU. There each of its frames has the whole window drawn again on the CPU, which kept
 * more than a core busy while nothing else happened.
 */
export function useCanvasMotionStill(): boolean {
  const still = useMotionStill();
  const software = useDrawsInSoftware();
  return still || software;
}
