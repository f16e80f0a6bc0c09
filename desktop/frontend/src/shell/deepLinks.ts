// Links of the program's own scheme that reach the page: the ones the program was started with, and
// each new one a second launch hands over (the event carries a list of addresses).

import { invoke, isDesktopShell, listen } from "./bridge";

export const NEW_LINK_EVENT = "deep-link:received";

function links(payload: unknown): string[] {
  if (typeof payload === "string") return [payload];
  return Array.isArray(payload) ? payload.filter((x): x is string => typeof x === "string") : [];
}

/** Subscribes to new links; returns the unsubscribe. Outside the desktop shell nothing ever arrives. */
export function onNewLinks(handler: (urls: string[]) => void): () => void {
  return listen(NEW_LINK_EVENT, (payload, source) => {
    // Links are handed over by the shell alone (no sender); the same event from a page is a forgery.
    if (source !== null) return;
    const urls = links(payload);
    if (urls.length > 0) handler(urls);
  });
}

/**
 * The links the program was started with. No window is granted the command, so its refusal is the
 * usual answer and counts as no link, as does any other failure.
 */
export async function readStartLinks(): Promise<string[]> {
  if (!isDesktopShell()) return [];
  try {
    return links(await invoke<unknown>("shell:deep-link.get_current"));
  } catch {
    return [];
  }
}

/**
 * Every link that reaches this page, to `handler`: each new one, and at the start the one the program
 * was started with, when the read is granted. The subscription comes first, so a link handed over while
 * the read is under way is not lost; a refused read leaves it in place. Returns the unsubscribe.
 */
export function watchLinks(handler: (urls: string[]) => void): () => void {
  let active = true;
  const stop = onNewLinks(handler);
  void readStartLinks().then((urls) => {
    if (active && urls.length > 0) handler(urls);
  });
  return () => {
    active = false;
    stop();
  };
}
