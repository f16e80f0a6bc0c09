// What the page asks of the shell's update service: the running version, a check for a newer one,
// and the install of an offered one (save the session, download and install, relaunch).
import { invoke, isDesktopShell, listen } from "../bridge";

export type UpdatePhase = "idle" | "checking" | "available" | "downloading" | "installing" | "error";

/**
 * What the prompt says under its lead: that the system will ask for an administrator's password (a Linux
 * install, from its hand-over to the installer), or why an install failed.
 */
export type UpdateNote =
  { kind: "password" } | { kind: "authorisation" } | { kind: "signature" } | { kind: "package-manager"; status: number } | { kind: "download" };

/** Sent by the shell when the verified package is handed to the installer: {id, asks_password}. */
export const UPDATE_INSTALLING_EVENT = "shell:updater-installing";
export type UpdateCheckResult = "update-found" | "up-to-date" | "skipped" | "error";

export const UPDATE_NO_CACHE_HEADERS: Readonly<Record<string, string>> = {
  "Cache-Control": "no-cache, no-store, must-revalidate",
  Pragma: "no-cache",
};

export type PhaseReport = (phase: UpdatePhase, note?: UpdateNote) => void;

export interface UpdateOffer {
  version: string;
  currentVersion: string;
  notes?: string;
  install(onState?: PhaseReport): Promise<void>;
}

interface ShellUpdate {
  id: number;
  version: string;
  current_version: string;
  notes?: string | null;
}

export interface CheckOptions {
  onState?: PhaseReport;
  /** Runs to its end before the download starts: the session must survive the relaunch. */
  beforeInstall?: () => Promise<void>;
}

export async function getAppVersion(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  try {
    const version = await invoke<unknown>("shell:app.version");
    return typeof version === "string" ? version : null;
  } catch {
    return null;
  }
}

export async function checkForAppUpdate({ onState, beforeInstall }: CheckOptions = {}): Promise<UpdateOffer | null> {
  if (!isDesktopShell()) return null;
  onState?.("checking");
  const found = await invoke<ShellUpdate | null>("shell:updater.check", { headers: UPDATE_NO_CACHE_HEADERS });
  if (!found) {
    onState?.("idle");
    return null;
  }
  onState?.("available");
  const notes = (found.notes ?? "").trim();
  return {
    version: found.version,
    currentVersion: found.current_version,
    ...(notes ? { notes } : {}),
    install: async (report) => {
      await beforeInstall?.();
      report?.("downloading");
      // A Linux install waits for pkexec and apt-get inside the call: the shell says when it hands the
      // package over, and the prompt says "installing" from then on.
      let handedOver = false;
      const stop = listen(UPDATE_INSTALLING_EVENT, (payload) => {
        const event = (payload ?? {}) as { id?: unknown; asks_password?: unknown };
        if (event.id !== found.id) return;
        handedOver = true;
        report?.("installing", event.asks_password === true ? { kind: "password" } : undefined);
      });
      try {
        await invoke("shell:updater.download_and_install", { id: found.id, headers: UPDATE_NO_CACHE_HEADERS });
      } finally {
        stop();
      }
      if (!handedOver) report?.("installing");
      await invoke("shell:process.restart");
    },
  };
}

const BULLET = /^[-•*][ \t]+/;

/** The notes' lines: one leading bullet with the blanks after it removed, trimmed, empty lines dropped. */
export function splitReleaseNotes(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trimStart().replace(BULLET, "").trim())
    .filter((line) => line.length > 0);
}

/**
 * Why the shell's install failed, in the terms the prompt tells the user; null when the text names no
 * cause it knows. Read from the update service's failure texts (updater.cpp, update_installer.cpp).
 */
export function installFailureNote(error: unknown): UpdateNote | null {
  const text = error instanceof Error ? error.message : String(error ?? "");
  if (/authorisation refused/.test(text)) return { kind: "authorisation" };
  if (/signature|signed with/.test(text)) return { kind: "signature" };
  const apt = /apt-get ended with status (\d+)/.exec(text);
  if (apt) return { kind: "package-manager", status: Number(apt[1]) };
  if (/^Download request failed|^error sending request/.test(text)) return { kind: "download" };
  return null;
}
