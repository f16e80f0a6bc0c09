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

interface Readable<S> {
  subscribe(listener: () => void): () => void;
  getState(): S;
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
