// The back end's copy of the sign-in library's session ("auth-session.json"). The web view's local
// storage is the working copy; the file follows it, and at start the copy whose token was issued later
// wins, so a session survives the web view losing its storage (and the other way round).

import { invoke, isDesktopShell } from "../shell/bridge";
import { authSettings } from "./authConfig";
import { jwtPayload } from "./jwt";

export const SESSION_KEY_PREFIX = "CognitoIdentityServiceProvider.";
const MAX_KEY_LENGTH = 512;

export type AuthEntries = Record<string, string>;

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function isCognitoStorageKey(key: string): boolean {
  return key.startsWith(SESSION_KEY_PREFIX) && key.length <= MAX_KEY_LENGTH && !/[/\\\0]/.test(key);
}

/** The session keys of local storage; a storage failure ends the walk with what was found. */
function cognitoKeys(s: Storage): string[] {
  const keys: string[] = [];
  try {
    for (let i = 0; i < s.length; i++) {
      const key = s.key(i);
      if (key !== null && isCognitoStorageKey(key)) keys.push(key);
    }
  } catch {
    // What was read before the storage failed is still the session as far as it goes.
  }
  return keys;
}

export function collectCognitoEntries(): AuthEntries {
  const out: AuthEntries = {};
  const s = storage();
  if (!s) return out;
  for (const key of cognitoKeys(s)) {
    try {
      const value = s.getItem(key);
      if (value) out[key] = value;
    } catch {
      break;
    }
  }
  return out;
}

export function applyCognitoEntries(entries: Record<string, unknown>): void {
  const s = storage();
  if (!s) return;
  for (const [key, value] of Object.entries(entries)) {
    if (isCognitoStorageKey(key) && typeof value === "string") s.setItem(key, value);
  }
}

export function removeCognitoEntries(): void {
  const s = storage();
  if (!s) return;
  for (const key of cognitoKeys(s)) s.removeItem(key);
}

/** The `iat` claim of a token in seconds, or null when it cannot be read. */
export function tokenIssuedAt(token: string): number | null {
  const iat = jwtPayload(token)?.iat;
  return typeof iat === "number" && Number.isFinite(iat) ? iat : null;
}

export function sessionIssuedAt(entries: AuthEntries, clientId: string): number | null {
  if (!clientId) return null;
  const prefix = `${SESSION_KEY_PREFIX}${clientId}`;
  const user = entries[`${prefix}.LastAuthUser`];
  if (!user) return null;
  const at = (kind: string) => {
    const token = entries[`${prefix}.${user}.${kind}`];
    return token ? tokenIssuedAt(token) : null;
  };
  return at("accessToken") ?? at("idToken");
}

export function chooseAuthSessionSource(local: AuthEntries, saved: AuthEntries, clientId: string): "local" | "saved" {
  if (Object.keys(saved).length === 0) return "local";
  if (Object.keys(local).length === 0) return "saved";
  const s = sessionIssuedAt(saved, clientId);
  const l = sessionIssuedAt(local, clientId);
  if (s === null) return "local";
  if (l === null || s > l) return "saved";
  return "local";
}

let chain: Promise<unknown> = Promise.resolve();

/** Runs persist and forget one after another; a failure never stops the ones after it. */
export function queueAuthSessionOp<T>(op: () => Promise<T>): Promise<T> {
  const run = chain.then(op, op);
  chain = run.catch(() => undefined);
  return run;
}

export function persistAuthSession(): Promise<void> {
  return queueAuthSessionOp(async () => {
    if (!isDesktopShell()) return;
    const entries = collectCognitoEntries();
    // An empty local session never clears the file: only a sign-out or a rejection does.
    if (Object.keys(entries).length === 0) return;
    try {
      await invoke("write_auth_session", { entries });
    } catch {
      // The next trigger writes it again.
    }
  });
}

export function forgetAuthSession(): Promise<void> {
  return queueAuthSessionOp(async () => {
    removeCognitoEntries();
    if (!isDesktopShell()) return;
    try {
      await invoke("clear_auth_session");
    } catch {
      // Nothing more can be done from the page.
    }
  });
}

let listening = false;

export async function restoreAuthSession(): Promise<void> {
  if (!listening) {
    listening = true;
    window.addEventListener("pagehide", () => void persistAuthSession());
  }
  if (!isDesktopShell()) return;
  try {
    const local = collectCognitoEntries();
    let saved: AuthEntries = {};
    try {
      const answer = await invoke<unknown>("read_auth_session");
      if (answer !== null && typeof answer === "object" && !Array.isArray(answer)) saved = answer as AuthEntries;
    } catch {
      saved = {};
    }
    if (chooseAuthSessionSource(local, saved, authSettings().clientId) === "saved") {
      removeCognitoEntries();
      applyCognitoEntries(saved);
    } else if (Object.keys(local).length > 0) {
      await persistAuthSession();
    }
  } catch {
    // The page goes on with whatever local storage holds.
  }
}

let restoring: Promise<void> | null = null;

export function ensureAuthSessionRestored(): Promise<void> {
  if (!restoring) restoring = restoreAuthSession();
  return restoring;
}

/** For tests: the next ensureAuthSessionRestored runs the restore again. */
export function resetAuthSessionRestore(): void {
  restoring = null;
}
