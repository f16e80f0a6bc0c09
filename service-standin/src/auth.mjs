// Sign-in for the stand-in: accounts with passwords (from the environment, or one development
// account whose random password is printed at start), short-lived access tokens and rotating
// refresh tokens, so that the program's token renewal and rejection paths run for real.
import crypto from "node:crypto";

export const DEFAULT_ACCOUNT = "dev@corvantis.test";
export const ACCESS_TTL_MS = 60 * 60 * 1000;

function digest(text) {
  return crypto.createHash("sha256").update(String(text), "utf8").digest();
}

function sameText(a, b) {
  return crypto.timingSafeEqual(digest(a), digest(b));
}

/** "email:password,..." from the environment; without it one development account with a random password. */
export function accountsFromEnv(text) {
  const accounts = {};
  for (const item of String(text ?? "").split(",")) {
    const at = item.indexOf(":");
    if (at <= 0) continue;
    const email = item.slice(0, at).trim().toLowerCase();
    const password = item.slice(at + 1);
    if (email && password) accounts[email] = password;
  }
  if (Object.keys(accounts).length === 0) accounts[DEFAULT_ACCOUNT] = crypto.randomBytes(9).toString("base64url");
  return accounts;
}

export class AuthBook {
  constructor({ accounts = {}, accessTtlMs = ACCESS_TTL_MS, now = () => Date.now() } = {}) {
    this.accounts = new Map(Object.entries(accounts).map(([e, p]) => [e.toLowerCase(), p]));
    this.accessTtlMs = accessTtlMs;
    this.now = now;
    /** access token -> {user, email, expiresAt, refresh} */
    this.access = new Map();
    /** refresh token -> {user, email} */
    this.refresh = new Map();
  }

  /** The user name of a live access token, or null. */
  userOf(token) {
    const entry = this.access.get(token);
    if (!entry) return null;
    if (entry.expiresAt <= this.now()) {
      this.access.delete(token);
      return null;
    }
    return entry.user;
  }

  #issue(user, email) {
    const accessToken = `acc-${crypto.randomBytes(18).toString("base64url")}`;
    const refreshToken = `ref-${crypto.randomBytes(24).toString("base64url")}`;
    this.refresh.set(refreshToken, { user, email });
    this.access.set(accessToken, { user, email, expiresAt: this.now() + this.accessTtlMs, refresh: refreshToken });
    return {
      access_token: accessToken,
      refresh_token: refreshToken,
      token_type: "Bearer",
      expires_in: Math.floor(this.accessTtlMs / 1000),
      email,
    };
  }

  /** Password grant: the session or null for wrong credentials (the same answer for an unknown account). */
  signIn(email, password) {
    const key = String(email ?? "").trim().toLowerCase();
    const known = this.accounts.get(key);
    // Compare against something even for an unknown account, so timing does not tell accounts apart.
    const ok = sameText(known ?? "\u0000unknown", String(password ?? "")) && known !== undefined;
    if (!ok) return null;
    return this.#issue(key.split("@")[0], key);
  }

  /** Refresh grant: rotates the refresh token; null when it is unknown or was revoked. */
  renew(refreshToken) {
    const entry = this.refresh.get(refreshToken);
    if (!entry) return null;
    this.refresh.delete(refreshToken);
    return this.#issue(entry.user, entry.email);
  }

  /** Ends a session: its refresh token and every access token issued with it. */
  revoke(refreshToken) {
    const known = this.refresh.delete(refreshToken);
    for (const [token, entry] of this.access) if (entry.refresh === refreshToken) this.access.delete(token);
    return known;
  }

  /** For tests and the demo: every access token stops working at once, refresh tokens stay. */
  expireAccessTokens() {
    this.access.clear();
  }

  /** For tests and the demo: every session ends. */
  revokeAll() {
    this.access.clear();
    this.refresh.clear();
  }
}
