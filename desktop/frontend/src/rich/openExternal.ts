// Links in answers open in the user's browser, never in the program's own window. Only web
// addresses are handed on: answers are untrusted text.
import { invoke, isDesktopShell } from "../shell/bridge";

export function isWebAddress(href: string | undefined | null): href is string {
  if (!href) return false;
  try {
    const url = new URL(href);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

export async function openExternal(href: string | undefined | null): Promise<boolean> {
  if (!isWebAddress(href)) return false;
  if (isDesktopShell()) {
    try {
      await invoke("shell:opener.open_url", { url: href });
      return true;
    } catch (err) {
      console.warn("[chat] could not open the link", err);
      return false;
    }
  }
  // In a plain browser (development, tests) a separate tab without access back to this page.
  window.open(href, "_blank", "noopener,noreferrer");
  return true;
}
