import { useSyncExternalStore } from "react";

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
export function useWindowUnfocused(): boolean {
  return useSyncExternalStore(subscribe, unfocused, () => false);
}
