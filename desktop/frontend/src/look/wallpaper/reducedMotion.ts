import { useSyncExternalStore } from "react";
import { drawsInSoftware } from "../../shell/graphics";

export const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

/**
 * The document root's mark of reduced motion, which the style sheets read instead of the media query:
 * `data-motion="reduced"` while the desktop asks for reduced motion or the web view draws without a GPU.
 */
export const MOTION_ATTRIBUTE = "data-motion";
const REDUCED = "reduced";

function query(): MediaQueryList | null {
  try {
    return typeof window.matchMedia === "function" ? window.matchMedia(REDUCED_MOTION_QUERY) : null;
  } catch {
    return null;
  }
}

function marked(): boolean {
  return typeof document !== "undefined" && document.documentElement.getAttribute(MOTION_ATTRIBUTE) === REDUCED;
}

/** Whether the page moves as under reduced motion: the desktop's setting, or the root's mark. */
export function prefersReducedMotion(): boolean {
  return (query()?.matches ?? false) || marked();
}

function subscribe(onChange: () => void): () => void {
  const list = query();
  list?.addEventListener("change", onChange);
  const watch = typeof MutationObserver === "function" && typeof document !== "undefined" ? new MutationObserver(onChange) : null;
  watch?.observe(document.documentElement, { attributes: true, attributeFilter: [MOTION_ATTRIBUTE] });
  return () => {
    list?.removeEventListener("change", onChange);
    watch?.disconnect();
  };
}

/** The reduced-motion preference, following its changes. */
export function useReducedMotion(): boolean {
  return useSyncExternalStore(subscribe, prefersReducedMotion, () => false);
}

/**
 * Keeps the root's mark for the page's life; each window's page calls it once at its start. Where the web
 * view draws without a GPU the whole page moves as under reduced motion: there every frame of a motion,
 * however small the part that moves, has the whole window drawn again on the CPU, and the frames of a
 * turn's first moments (the send button's fade, the working icon) held up the turn's own calls to this
 * computer and the service.
 */
export function markReducedMotion(): void {
  let software = false;
  const apply = () => {
    const reduced = software || (query()?.matches ?? false);
    if (reduced) document.documentElement.setAttribute(MOTION_ATTRIBUTE, REDUCED);
    else document.documentElement.removeAttribute(MOTION_ATTRIBUTE);
  };
  apply();
  query()?.addEventListener("change", apply);
  void drawsInSoftware().then((answer) => {
    software = answer;
    apply();
  });
}
