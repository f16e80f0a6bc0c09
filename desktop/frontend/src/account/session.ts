// The signed-in session as the chat screen sees it: tokens in the web view's local storage, under
// the keys the sign-in library uses, renewed with the refresh token when they run out.
//
// This is the password sign-in of the service's own token endpoint; the hosted and social sign-in
// come with the account screens and keep the same storage, so getAccessToken reads either.

import { serviceBaseUrl } from "../chat/serviceUrl";

export type TokenStatus = "ok" | "offline" | "rejected";

export interface AccessTokenResult {
  token: string | null;
  status: TokenStatus;
}

export type GetAccessToken = (forceRefresh: boolean) => Promise<AccessTokenResult>;

export const SIGN_IN_NOT_AVAILABLE = "sign-in is not available in this build";

export const SESSION_CLIENT_ID = "corvantis-desktop";
const PREFIX = `CognitoIdentityServiceProvider.${SESSION_CLIENT_ID}`;
/** A token this close to its end is renewed before use. */
export const RENEW_MARGIN_MS = 60_000;

export interface StoredSession {
  user: string;
  accessToken: string;
  refreshToken: string;
  expiresAt: number;
  email: string;
}

interface TokenAnswer {
  access_token?: unknown;
  refresh_token?: unknown;
  expires_in?: unknown;
  email?: unknown;
}

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function readStoredSession(): StoredSession | null {
  const s = storage();
  if (!s) return null;
  try {
    const user = s.getItem(`${PREFIX}.LastAuthUser`);
    if (!user) return null;
    const accessToken = s.getItem(`${PREFIX}.${user}.accessToken`) ?? "";
    const refreshToken = s.getItem(`${PREFIX}.${user}.refreshToken`) ?? "";
    const expiresAt = Number(s.getItem(`${PREFIX}.${user}.expiresAt`) ?? "0");
    const email = s.getItem(`${PREFIX}.${user}.email`) ?? "";
    if (!refreshToken) return null;
    return { user, accessToken, refreshToken, expiresAt: Number.isFinite(expiresAt) ? expiresAt : 0, email };
  } catch {
    return null;
  }
}

/** The account a token answer belongs to when the answer does not name it. */
interface KnownAccount {
  user: string;
  email: string;
}

function storeSession(answer: TokenAnswer, now: number, known: KnownAccount): StoredSession {
  if (typeof answer.access_token !== "string" || typeof answer.refresh_token !== "string" || !answer.access_token) {
    throw new Error("the sign-in answer carries no tokens");
  }
  // An answer that leaves the account out (renewals may) keeps the one already known, so the
  // session is neither filed under another name nor loses the e-mail the sign-in form shows.
  const named = typeof answer.email === "string" && answer.email !== "";
  const email = named ? (answer.email as string) : known.email;
  const user = named ? email : known.user || known.email || "username";
  const seconds = typeof answer.expires_in === "number" && answer.expires_in > 0 ? answer.expires_in : 3600;
  const session = { user, accessToken: answer.access_token, refreshToken: answer.refresh_token, expiresAt: now + seconds * 1000, email };
  const s = storage();
  if (s) {
    const previous = s.getItem(`${PREFIX}.LastAuthUser`);
    if (previous && previous !== user) forgetStoredSession();
    s.setItem(`${PREFIX}.LastAuthUser`, user);
    s.setItem(`${PREFIX}.${user}.accessToken`, session.accessToken);
    s.setItem(`${PREFIX}.${user}.refreshToken`, session.refreshToken);
    s.setItem(`${PREFIX}.${user}.expiresAt`, String(session.expiresAt));
    s.setItem(`${PREFIX}.${user}.email`, email);
  }
  return session;
}

const TOKEN_KEYS = ["accessToken", "refreshToken", "expiresAt"];

/**
 * Forgets the stored session. With `keepAccount` only its tokens go: the account's e-mail stays,
 * so the sign-in form asked for after a refused renewal still names who was signed in.
 */
export function forgetStoredSession(keepAccount = false): void {
  const s = storage();
  if (!s) return;
  try {
    const user = s.getItem(`${PREFIX}.LastAuthUser`);
    const keys = keepAccount ? TOKEN_KEYS : [...TOKEN_KEYS, "email"];
    if (user) for (const k of keys) s.removeItem(`${PREFIX}.${user}.${k}`);
    if (!keepAccount) s.removeItem(`${PREFIX}.LastAuthUser`);
  } catch {
    // Nothing stored that could be read back either.
  }
}

/** The e-mail of the last account signed in here, also once its tokens were refused; empty when none. */
export function readAccountEmail(): string {
  const s = storage();
  if (!s) return "";
  try {
    const user = s.getItem(`${PREFIX}.LastAuthUser`);
    return user ? (s.getItem(`${PREFIX}.${user}.email`) ?? "") : "";
  } catch {
    return "";
  }
}

/** A failure of the token endpoint that says the credentials or the session are no good. */
export class SessionRejectedError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "NotAuthorizedException";
  }
}

async function tokenRequest(body: Record<string, string>): Promise<TokenAnswer> {
  const base = serviceBaseUrl();
  if (!base) throw new Error("Backend URL not configured");
  const response = await fetch(`${base}/auth/token`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  let answer: unknown = null;
  try {
    answer = await response.json();
  } catch {
    answer = null;
  }
  const detail = (answer as { detail?: unknown } | null)?.detail;
  if (response.status === 400 || response.status === 401 || response.status === 403) {
    throw new SessionRejectedError(typeof detail === "string" ? detail : `HTTP ${response.status}`);
  }
  if (!response.ok) throw new Error(typeof detail === "string" ? detail : `HTTP ${response.status}`);
  return (answer ?? {}) as TokenAnswer;
}

/** Signs in with e-mail and password; the failure is thrown for the form to classify. */
export async function signInWithPassword(email: string, password: string, now = Date.now()): Promise<StoredSession> {
  const typed = email.trim();
  const answer = await tokenRequest({ grant_type: "password", email: typed, password });
  return storeSession(answer, now, { user: typed, email: typed });
}

export async function signOutSession(): Promise<void> {
  const session = readStoredSession();
  forgetStoredSession();
  const base = serviceBaseUrl();
  if (!session || !base) return;
  try {
    await fetch(`${base}/auth/revoke`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ refresh_token: session.refreshToken }),
    });
  } catch {
    // The session is gone here; the service lets an unused refresh token lapse on its own.
  }
}

// Refresh tokens rotate, so two renewals at once would make the second look like a reuse.
let renewing: Promise<AccessTokenResult> | null = null;

async function renew(session: StoredSession): Promise<AccessTokenResult> {
  try {
    const answer = await tokenRequest({ grant_type: "refresh_token", refresh_token: session.refreshToken });
    return { token: storeSession(answer, Date.now(), session).accessToken, status: "ok" };
  } catch (err) {
    if (err instanceof SessionRejectedError) {
      forgetStoredSession(true);
      return { token: null, status: "rejected" };
    }
    return { token: null, status: "offline" };
  }
}

export const getAccessToken: GetAccessToken = async (forceRefresh = false) => {
  const session = readStoredSession();
  if (!session) return { token: null, status: "rejected" };
  if (!forceRefresh && session.accessToken && session.expiresAt - Date.now() > RENEW_MARGIN_MS) {
    return { token: session.accessToken, status: "ok" };
  }
  if (!renewing) renewing = renew(session).finally(() => (renewing = null));
  return renewing;
};
