// The user's Anthropic key as the page sees it: kept by the back end in the system's credential store,
// asked for only when a direct turn starts, and never kept by the page between turns.

import { invoke, isDesktopShell } from "../../shell/bridge";
import { isDirectModelEnabled } from "../buildConfig";

export const CLAUDE_KEY_CHANGED = "corvantis:claude-key-changed";

const usable = () => isDirectModelEnabled() && isDesktopShell();

function announce(present: boolean): void {
  window.dispatchEvent(new CustomEvent<boolean>(CLAUDE_KEY_CHANGED, { detail: present }));
}

export async function claudeKeyStatus(): Promise<boolean> {
  if (!usable()) return false;
  try {
    return (await invoke<boolean>("claude_key_status")) === true;
  } catch {
    return false;
  }
}

export async function claudeKeyHint(): Promise<string | null> {
  if (!usable()) return null;
  try {
    const hint = await invoke<unknown>("claude_key_hint");
    return typeof hint === "string" ? hint : null;
  } catch {
    return null;
  }
}

/** The saved key, trimmed; null when there is none. A store failure rejects. */
export async function getClaudeKey(): Promise<string | null> {
  if (!usable()) return null;
  const key = await invoke<unknown>("claude_key_get");
  const trimmed = typeof key === "string" ? key.trim() : "";
  return trimmed ? trimmed : null;
}

export async function saveClaudeKey(key: string): Promise<void> {
  await invoke("claude_key_set", { key: key.trim() });
  announce(true);
}

export async function clearClaudeKey(): Promise<void> {
  await invoke("claude_key_clear");
  announce(false);
}
