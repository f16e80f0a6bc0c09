// The agent that new background tasks go to, shared by every screen of the page. "default" is kept
// by removing the key, so an older page that knows no choice reads the same thing.

export const TASK_AGENT_KEY = "corvantis.taskAgent";
export const DEFAULT_TASK_AGENT = "default";

const listeners = new Set<() => void>();

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** The chosen agent's id, "default" when none is chosen or storage cannot be read. */
export function getBackgroundModel(): string {
  try {
    const value = storage()?.getItem(TASK_AGENT_KEY)?.trim();
    return value ? value : DEFAULT_TASK_AGENT;
  } catch {
    return DEFAULT_TASK_AGENT;
  }
}

export function setBackgroundModel(id: string): void {
  const value = id.trim();
  try {
    if (!value || value === DEFAULT_TASK_AGENT) storage()?.removeItem(TASK_AGENT_KEY);
    else storage()?.setItem(TASK_AGENT_KEY, value);
  } catch {
    // Without storage the page keeps the default agent.
  }
  for (const listener of [...listeners]) listener();
}

/** Told after every choice, from any screen. */
export function subscribeBackgroundModel(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
