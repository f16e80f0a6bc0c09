// The page's agent settings and offers that outlive one turn: the permission mode the picker shows
// and the undo offer of the last change.

import { getClientContext } from "../chat/clientContext";
import { currentLocaleStrings, getLocaleCode } from "../i18n/locale";
import { createActionLoop } from "./actionLoop";
import { readPermissionMode, writePermissionMode, type PermissionMode } from "./permissions";
import { runUndo, type UndoHandle } from "./undo";

type Listener = () => void;

export interface AgentSessionState {
  mode: PermissionMode;
  undo: { handle: UndoHandle; trustKey: string } | null;
}

let state: AgentSessionState = { mode: readPermissionMode(), undo: null };
const listeners = new Set<Listener>();

function set(patch: Partial<AgentSessionState>): void {
  state = { ...state, ...patch };
  for (const l of [...listeners]) l();
}

export const agentSession = {
  getState: (): AgentSessionState => state,
  subscribe(listener: Listener): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  setMode(mode: PermissionMode): void {
    writePermissionMode(mode);
    set({ mode });
  },
  offerUndo(handle: UndoHandle, trustKey: string): void {
    set({ undo: { handle, trustKey } });
  },
  clearUndo(): void {
    if (state.undo) set({ undo: null });
  },
  /** Runs the offer; it goes on success and stays (the failure is thrown) otherwise. */
  async runUndo(): Promise<void> {
    const offer = state.undo;
    if (!offer) return;
    await runUndo(offer.handle, offer.trustKey);
    if (state.undo === offer) set({ undo: null });
  },
};

/** The screen's client-action loop, reading the mode and the locale as they are when it runs. */
export const agentActionLoop = createActionLoop({
  mode: () => agentSession.getState().mode,
  // Voice conversations come with their own issue; until then none is running.
  voiceActive: () => false,
  // The chat's workspace comes with its own issue; until then no chat has one.
  workspaceRoot: () => null,
  foldCase: async () => (await getClientContext()).os === "windows",
  strings: currentLocaleStrings,
  lang: getLocaleCode,
  offerUndo: (handle, trustKey) => agentSession.offerUndo(handle, trustKey),
  onNewTurn: () => agentSession.clearUndo(),
});
