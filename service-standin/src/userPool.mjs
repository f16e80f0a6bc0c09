// The user pool for tests and `./dev run` (never shipped): the calls the desktop program's sign-in
// library makes to a pool (password sign-in with the SRP exchange, token refresh, the user and its
// attributes, sign-out), the hosted sign-in pages' authorize and token steps with PKCE, and the book
// of issued tokens the service stand-in checks bearer tokens against. Tokens are unsigned JSON Web
// Tokens: nothing here pretends to be a real pool's security, only its protocol.
import crypto from "node:crypto";

export const DEFAULT_ACCOUNT = "dev@corvantis.test";
export const ACCESS_TTL_MS = 60 * 60 * 1000;
export const POOL_ID = "us-east-1_CorvStandin";
export const CLIENT_ID = "corvantis-desktop";
export const CALLBACK = "corvantis://auth/callback";
const CODE_TTL_MS = 5 * 60 * 1000;

// The SRP group the library uses: the 3072-bit prime of RFC 5054 and generator 2.
const N = BigInt(
  "0xFFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD" +
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED" +
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F" +
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B" +
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510" +
    "15728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7" +
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C" +
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF",
);
const G = 2n;

/** Hex of a positive number as the SRP messages carry it: even length, "00" first when the top bit is set. */
export function padHex(n) {
  let hex = n.toString(16);
  if (hex.length % 2) hex = `0${hex}`;
  return /^[89a-f]/i.test(hex) ? `00${hex}` : hex;
}
const sha256 = (data) => crypto.createHash("sha256").update(data).digest();
const hashHex = (hex) => sha256(Buffer.from(hex, "hex")).toString("hex");
const toBig = (hex) => BigInt(`0x${hex}`);
function modPow(base, exp, mod) {
  let result = 1n;
  let b = base % mod;
  let e = exp;
  while (e > 0n) {
    if (e & 1n) result = (result * b) % mod;
    b = (b * b) % mod;
    e >>= 1n;
  }
  return result;
}
const K = toBig(hashHex(padHex(N) + padHex(G)));

function passwordKey(poolName, userId, password, saltHex) {
  const inner = sha256(`${poolName}${userId}:${password}`).toString("hex");
  return toBig(hashHex(padHex(toBig(saltHex)) + inner));
}

function sameText(a, b) {
  const d = (t) => sha256(String(t));
  return crypto.timingSafeEqual(d(a), d(b));
}

const b64url = (value) => Buffer.from(JSON.stringify(value)).toString("base64url");
/** An unsigned token with these claims. */
export function unsignedToken(claims) {
  return `${b64url({ alg: "none", typ: "JWT" })}.${b64url(claims)}.`;
}
export function claimsOf(token) {
  try {
    return JSON.parse(Buffer.from(String(token).split(".")[1] ?? "", "base64url").toString("utf8"));
  } catch {
    return null;
  }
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

/** A failure of the pool's calls: the exception name the library reads, and its message. */
export class PoolError extends Error {
  constructor(type, message, status = 400) {
    super(message);
    this.type = type;
    this.status = status;
  }
}
const notAuthorized = (message) => new PoolError("NotAuthorizedException", message);

export class UserPool {
  constructor({ accounts = {}, accessTtlMs = ACCESS_TTL_MS, now = () => Date.now(), poolId = POOL_ID, clientId = CLIENT_ID } = {}) {
    this.poolId = poolId;
    this.poolName = poolId.split("_")[1] ?? "";
    this.clientId = clientId;
    this.accessTtlMs = accessTtlMs;
    this.now = now;
    /** email -> user {username, sub, email, name, password} */
    this.users = new Map();
    for (const [email, password] of Object.entries(accounts)) this.addUser(email, password);
    /** access token -> {username, expiresAt, refresh} */
    this.access = new Map();
    /** refresh token -> {username, revoked} */
    this.refresh = new Map();
    this.srpSessions = new Map();
    this.codes = new Map();
    /** Test switches: every refresh is refused; the pool and hosted pages do not answer. */
    this.rejectRefresh = false;
    this.offline = false;
    /** Who the hosted pages sign in for each provider. */
    this.providerUsers = new Map();
  }

  addUser(email, password, name = "") {
    const key = String(email).trim().toLowerCase();
    const user = { username: key.split("@")[0], sub: crypto.randomUUID(), email: key, name, password };
    this.users.set(key, user);
    return user;
  }

  /** The user the hosted pages sign in for `provider` ("Google" or "SignInWithApple"). */
  providerUser(provider) {
    let user = this.providerUsers.get(provider);
    if (!user) {
      const email = this.users.keys().next().value ?? "social@corvantis.test";
      user = { username: `${provider.toLowerCase()}_${crypto.randomInt(1e9, 1e10)}`, sub: crypto.randomUUID(), email, name: "", password: null };
      this.providerUsers.set(provider, user);
    }
    return user;
  }

  #userByName(username) {
    for (const u of this.users.values()) if (u.username === username) return u;
    for (const u of this.providerUsers.values()) if (u.username === username) return u;
    return null;
  }

  /** The user name of a live access token, or null (unknown, expired, or its session signed out). */
  userOf(token) {
    const entry = this.access.get(token);
    if (!entry) return null;
    if (entry.expiresAt <= this.now() || this.refresh.get(entry.refresh)?.revoked) {
      this.access.delete(token);
      return null;
    }
    return entry.username;
  }

  #tokens(user, refreshToken) {
    const iat = Math.floor(this.now() / 1000);
    const exp = iat + Math.floor(this.accessTtlMs / 1000);
    const jti = crypto.randomUUID();
    const refresh = refreshToken ?? `ref-${crypto.randomBytes(24).toString("base64url")}`;
    if (!refreshToken) this.refresh.set(refresh, { username: user.username, revoked: false, originJti: jti });
    const iss = `https://cognito-idp.us-east-1.amazonaws.com/${this.poolId}`;
    const access = unsignedToken({
      sub: user.sub, iss, client_id: this.clientId, origin_jti: this.refresh.get(refresh).originJti, token_use: "access",
      scope: "openid email profile aws.cognito.signin.user.admin", auth_time: iat, iat, exp, jti, username: user.username,
    });
    const id = unsignedToken({
      sub: user.sub, iss, aud: this.clientId, token_use: "id", auth_time: iat, iat, exp,
      "cognito:username": user.username, email: user.email, email_verified: true, ...(user.name ? { name: user.name } : {}),
    });
    this.access.set(access, { username: user.username, expiresAt: this.now() + this.accessTtlMs, refresh });
    return { access, id, refresh, expiresIn: Math.floor(this.accessTtlMs / 1000) };
  }

  // ---- the library's calls --------------------------------------------------------------------

  call(operation, input) {
    if (input?.ClientId !== undefined && input.ClientId !== this.clientId) throw new PoolError("ResourceNotFoundException", "User pool client does not exist.");
    switch (operation) {
      case "InitiateAuth":
        return this.#initiateAuth(input);
      case "RespondToAuthChallenge":
        return this.#respond(input);
      case "GetTokensFromRefreshToken":
        return this.#refresh(input);
      case "GetUser":
        return this.#getUser(input);
      case "RevokeToken":
        return this.#revokeToken(input);
      case "GlobalSignOut":
        return this.#globalSignOut(input);
      default:
        throw new PoolError("InvalidParameterException", `${operation} is not offered by the stand-in pool.`);
    }
  }

  #initiateAuth(input) {
    if (input.AuthFlow !== "USER_SRP_AUTH") throw new PoolError("InvalidParameterException", `Auth flow ${input.AuthFlow} is not enabled for this client.`);
    const email = String(input.AuthParameters?.USERNAME ?? "").trim().toLowerCase();
    const A = toBig(String(input.AuthParameters?.SRP_A ?? "0") || "0");
    if (A % N === 0n) throw new PoolError("InvalidParameterException", "SRP_A is not valid.");
    // An unknown user goes through the same exchange with a throw-away verifier, so the answer to the
    // last step cannot tell accounts apart.
    const user = this.users.get(email) ?? null;
    const userId = user?.username ?? email;
    const salt = crypto.randomBytes(16).toString("hex");
    const v = modPow(G, passwordKey(this.poolName, userId, user?.password ?? crypto.randomUUID(), salt), N);
    const b = toBig(crypto.randomBytes(64).toString("hex"));
    const B = (K * v + modPow(G, b, N)) % N;
    const secretBlock = crypto.randomBytes(64).toString("base64");
    const session = crypto.randomBytes(24).toString("base64url");
    this.srpSessions.set(session, { user, userId, A, B, b, v, secretBlock, expires: this.now() + 3 * 60 * 1000 });
    return {
      ChallengeName: "PASSWORD_VERIFIER",
      Session: session,
      ChallengeParameters: { SALT: salt, SRP_B: B.toString(16), SECRET_BLOCK: secretBlock, USERNAME: userId, USER_ID_FOR_SRP: userId },
    };
  }

  #respond(input) {
    if (input.ChallengeName !== "PASSWORD_VERIFIER") throw new PoolError("InvalidParameterException", "Only PASSWORD_VERIFIER is answered.");
    const r = input.ChallengeResponses ?? {};
    // The library sends the session back; older clients match by secret block.
    let key = input.Session;
    if (!this.srpSessions.has(key)) key = [...this.srpSessions].find(([, s]) => s.secretBlock === r.PASSWORD_CLAIM_SECRET_BLOCK)?.[0];
    const s = key && this.srpSessions.get(key);
    if (key) this.srpSessions.delete(key);
    if (!s || s.expires < this.now() || s.secretBlock !== r.PASSWORD_CLAIM_SECRET_BLOCK) throw notAuthorized("Invalid session for the user.");
    const u = toBig(hashHex(padHex(s.A) + padHex(s.B)));
    const S = modPow(s.A * modPow(s.v, u, N), s.b, N);
    const prk = crypto.createHmac("sha256", Buffer.from(padHex(u), "hex")).update(Buffer.from(padHex(S), "hex")).digest();
    const hkdf = crypto.createHmac("sha256", prk).update(Buffer.concat([Buffer.from("Caldera Derived Key"), Buffer.from([1])])).digest().subarray(0, 16);
    const message = Buffer.concat([
      Buffer.from(this.poolName),
      Buffer.from(s.userId),
      Buffer.from(s.secretBlock, "base64"),
      Buffer.from(String(r.TIMESTAMP ?? "")),
    ]);
    const expected = crypto.createHmac("sha256", hkdf).update(message).digest("base64");
    if (!s.user || !sameText(expected, String(r.PASSWORD_CLAIM_SIGNATURE ?? ""))) throw notAuthorized("Incorrect username or password.");
    const t = this.#tokens(s.user);
    return {
      ChallengeParameters: {},
      AuthenticationResult: { AccessToken: t.access, IdToken: t.id, RefreshToken: t.refresh, ExpiresIn: t.expiresIn, TokenType: "Bearer" },
    };
  }

  #refresh(input) {
    const entry = this.refresh.get(String(input.RefreshToken ?? ""));
    if (!entry) throw notAuthorized("Invalid Refresh Token");
    if (entry.revoked) throw notAuthorized("Refresh Token has been revoked");
    if (this.rejectRefresh) throw notAuthorized("Refresh Token has expired");
    const user = this.#userByName(entry.username);
    if (!user) throw new PoolError("UserNotFoundException", "User does not exist.");
    const t = this.#tokens(user, input.RefreshToken);
    return { AuthenticationResult: { AccessToken: t.access, IdToken: t.id, ExpiresIn: t.expiresIn, TokenType: "Bearer" } };
  }

  #liveUser(accessToken) {
    const name = this.userOf(String(accessToken ?? ""));
    const user = name === null ? null : this.#userByName(name);
    if (!user) throw notAuthorized("Access Token has been revoked");
    return user;
  }

  #getUser(input) {
    const user = this.#liveUser(input.AccessToken);
    const attrs = { sub: user.sub, email: user.email, email_verified: "true", ...(user.name ? { name: user.name } : {}) };
    return { Username: user.username, UserAttributes: Object.entries(attrs).map(([Name, Value]) => ({ Name, Value })) };
  }

  #revokeToken(input) {
    const entry = this.refresh.get(String(input.Token ?? ""));
    if (entry) entry.revoked = true;
    return {};
  }

  #globalSignOut(input) {
    const user = this.#liveUser(input.AccessToken);
    this.revokeUser(user.username);
    return {};
  }

  /** Every session of a user ends: its refresh tokens are revoked and its access tokens stop. */
  revokeUser(username) {
    for (const entry of this.refresh.values()) if (entry.username === username) entry.revoked = true;
  }

  /** For tests and the demo: every access token stops working at once, refresh tokens stay. */
  expireAccessTokens() {
    this.access.clear();
  }

  // ---- the hosted sign-in pages ---------------------------------------------------------------

  /** GET /oauth2/authorize: the address the browser is sent back to (the callback with code and state). */
  authorize(params) {
    const fail = (error, description) => {
      throw new PoolError(error, description);
    };
    if (params.get("client_id") !== this.clientId) fail("invalid_request", "unknown client_id");
    if (params.get("redirect_uri") !== CALLBACK) fail("invalid_request", "redirect_uri is not registered");
    if (params.get("response_type") !== "code") fail("unsupported_response_type", "response_type must be code");
    const challenge = params.get("code_challenge") ?? "";
    if (params.get("code_challenge_method") !== "S256" || !/^[A-Za-z0-9_-]{43}$/.test(challenge)) fail("invalid_request", "a S256 code_challenge is required");
    const provider = params.get("identity_provider") ?? "";
    if (provider !== "Google" && provider !== "SignInWithApple") fail("invalid_request", "unknown identity_provider");
    const code = crypto.randomBytes(18).toString("base64url");
    this.codes.set(code, { user: this.providerUser(provider), challenge, expires: this.now() + CODE_TTL_MS });
    const back = new URLSearchParams({ code });
    if (params.has("state")) back.set("state", params.get("state"));
    return `${CALLBACK}?${back}`;
  }

  /** POST /oauth2/token (authorization_code): the tokens, or {error, error_description}. */
  exchange(form) {
    const bad = (error, error_description) => ({ status: 400, body: { error, error_description } });
    if (form.get("grant_type") !== "authorization_code") return bad("unsupported_grant_type", "grant_type must be authorization_code");
    if (form.get("client_id") !== this.clientId) return bad("invalid_client", "unknown client");
    const code = form.get("code") ?? "";
    const entry = this.codes.get(code);
    this.codes.delete(code);
    if (!entry || entry.expires < this.now()) return bad("invalid_grant", "the code is unknown, used or expired");
    if (form.get("redirect_uri") !== CALLBACK) return bad("invalid_grant", "redirect_uri differs");
    const verifier = form.get("code_verifier") ?? "";
    if (sha256(verifier).toString("base64url") !== entry.challenge) return bad("invalid_grant", "code_verifier does not match");
    const t = this.#tokens(entry.user);
    return { status: 200, body: { access_token: t.access, id_token: t.id, refresh_token: t.refresh, token_type: "Bearer", expires_in: t.expiresIn } };
  }
}
