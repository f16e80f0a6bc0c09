// How components read the chat state: one slice of one core at a time, so a component renders again
// only when its slice changes. A selector returns a part of the state as it is (a field, a count, a
// flag), never a new array or object, or the component would render without end.

import { createContext, useContext, useSyncExternalStore } from "react";
import type { ChatCores } from "./turnDriver";
import type { ComposerState } from "./turn/composerCore";
import type { SessionState } from "./turn/sessionCore";
import type { RunState } from "./turn/turnRuns";

const ChatCoresContext = createContext<ChatCores | null>(null);

export const ChatCoresProvider = ChatCoresContext.Provider;

/** The cores, for the operations a component calls; its state comes through the slice hooks. */
export function useChatCores(): ChatCores {
  const cores = useContext(ChatCoresContext);
  if (!cores) throw new Error("useChatCores outside the chat screen");
  return cores;
}

export interface Readable<S> {
  subscribe(listener: () => void): () => void;
  getState(): S;
}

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

/** A slice of one core held directly, for the window's root that provides the cores to the rest. */
export function useCoreSlice<S, T>(store: Readable<S>, select: (state: S) => T): T {
  const read = () => select(store.getState());
  return useSyncExternalStore(store.subscribe, read, read);
}

export function useSession<T>(select: (state: SessionState) => T): T {
  return useCoreSlice(useChatCores().session, select);
}

export function useComposer<T>(select: (state: ComposerState) => T): T {
  return useCoreSlice(useChatCores().composer, select);
}

export function useRun<T>(select: (state: RunState) => T): T {
  return useCoreSlice(useChatCores().runs, select);
}
