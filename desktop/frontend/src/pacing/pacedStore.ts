import type { Readable } from "../service/coreSlice";

/**
 * A view of a store that passes changes on at most once per `ms`: the first change after a quiet
 * spell at once, the rest of a burst together at the end of its window, as the state is then. A fast
 * run of tool rounds changes the turn many times a frame; each change shown costs the window a frame
 * drawn, and those frames slow the rounds themselves.
 */
export function pacedStore<S>(store: Readable<S>, ms: number): Readable<S> {
  const listeners = new Set<() => void>();
  let shown = store.getState();
  let lastShown = -Infinity;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let off: (() => void) | null = null;
  const show = () => {
    timer = null;
    lastShown = Date.now();
    const next = store.getState();
    if (Object.is(next, shown)) return;
    shown = next;
    for (const listener of [...listeners]) listener();
  };
  const changed = () => {
    if (timer !== null) return;
    const wait = lastShown + ms - Date.now();
    if (wait <= 0) show();
    else timer = setTimeout(show, wait);
  };
  return {
    // Unwatched, the view is the store itself.
    getState: () => (listeners.size > 0 ? shown : (shown = store.getState())),
    subscribe(listener) {
      if (listeners.size === 0) {
        shown = store.getState();
        off = store.subscribe(changed);
      }
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
        if (listeners.size > 0) return;
        off?.();
        off = null;
        if (timer !== null) clearTimeout(timer);
        timer = null;
      };
    },
  };
}
