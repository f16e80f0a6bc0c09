// How components read the chat state: one slice of one core at a time, through useCoreSlice (see
// there for what a selector may return).

import { createContext, useContext } from "react";
import { useCoreSlice } from "../service/coreSlice";
import type { ChatCores } from "../conversation/turnDriver";
import type { ComposerState } from "../conversation/turn/composerCore";
import type { SessionState } from "../conversation/turn/sessionCore";
import type { RunState } from "../conversation/records/runState";

const ChatCoresContext = createContext<ChatCores | null>(null);

export const ChatCoresProvider = ChatCoresContext.Provider;

/** The cores, for the operations a component calls; its state comes through the slice hooks. */
export function useChatCores(): ChatCores {
  const cores = useContext(ChatCoresContext);
  if (!cores) throw new Error("useChatCores outside the chat screen");
  return cores;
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
