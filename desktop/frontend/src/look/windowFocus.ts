import { useSyncExternalStore } from "react";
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

/**
 * Whether an endless motion stands still: the page moves as under reduced motion (asked for, or the web
 * view draws without a GPU), or the window lacks the focus.
 */
export function useMotionStill(): boolean {
  const reduced = useReducedMotion();
  const unfocused = useWindowUnfocused();
  return reduced || unfocused;
}
