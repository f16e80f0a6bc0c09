import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MCP_SERVERS_KEY } from "../mcp/mcpServerList";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { setAuthLibrary } from "./authLibrary";
import { collectCognitoEntries, resetAuthSessionRestore } from "./authSession";
import { installFakeAuthLibrary, storeTestSession, testJwt, type FakeAuthLibrary } from "./fakeAuthLibrary";
import {
  CANCELED,
  cancelProviderSignIn,
  getAccessToken,
  getAccessTokenRetry,
  isCallbackLink,
  receiveLinks,
  isSessionRejected,
  randomPkceString,
  resetSignInForTests,
  signInWithPassword,
  signInWithProvider,
  signOut,
  STATE_MISMATCH,
  tokenSubject,
} from "./session";

const P = "CognitoIdentityServiceProvider.corvantis-desktop";
const CALLBACK = "corvantis://auth/callback";

let lib: FakeAuthLibrary;
let shell: FakeShell;
let opened: string[];
let order: string[];
beforeEach(() => {
  localStorage.clear();
  resetAuthSessionRestore();
  resetSignInForTests();
  lib = installFakeAuthLibrary();
  shell = installFakeShell();
  (window as unknown as { webkit: unknown }).webkit = { messageHandlers: { corvantis: { postMessage: async () => null } } };
  opened = [];
  order = [];
  shell.commands.set("read_auth_session", () => ({}));
  shell.commands.set("write_auth_session", () => void order.push("write"));
  shell.commands.set("clear_auth_session", () => void order.push("clear"));
  shell.commands.set("open_url", (a) => void opened.push(String(a.url)));
});
afterEach(() => {
  shell.uninstall();
  setAuthLibrary(null);
  delete (window as unknown as { webkit?: unknown }).webkit;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("password sign-in", () => {
  it("sends the e-mail trimmed and lower-cased and the password as typed, and returns the token", async () => {
    const token = await signInWithPassword("  Ana@Example.TEST ", " Pw ");
    expect(lib.calls[0]).toBe("signIn ana@example.test  Pw ");
    expect(tokenSubject(token!)).toBe("sub-ana@example.test");
  });

  it("a user already signed in is signed out locally and forgotten, and the second attempt succeeds", async () => {
    storeTestSession("old", testJwt({ sub: "old" }), "ref-old");
    lib.user = { username: "old", userId: "old" };
    let first = true;
    const normal = lib.signInAnswer;
    lib.signInAnswer = (u, p) => {
      if (!first) return normal(u, p);
      first = false;
      return Object.assign(new Error("There is already a signed in user."), { name: "UserAlreadyAuthenticatedException" });
    };
    const token = await signInWithPassword("ana@example.test", "pw");
    expect(lib.calls).toEqual(["signIn ana@example.test pw", "currentUser", "signOut", "signIn ana@example.test pw", "fetchSession false"]);
    expect(order).toContain("clear");
    expect(localStorage.getItem(`${P}.old.refreshToken`)).toBeNull();
    expect(tokenSubject(token!)).toBe("sub-ana@example.test");
  });

  it("a next step the program does not offer fails with SignInStepRequired carrying the step", async () => {
    lib.signInAnswer = () => ({ isSignedIn: false, nextStep: { signInStep: "CONFIRM_SIGN_UP" } });
    await expect(signInWithPassword("a@b.c", "pw")).rejects.toMatchObject({ name: "SignInStepRequired", message: "CONFIRM_SIGN_UP" });
  });
});

describe("tokens", () => {
  const offline = () => new TypeError("Failed to fetch");
  it.each([
    ["a forced refresh offline with a refresh token stored is offline and keeps it", "ref", offline(), "offline", true],
    ["a forced refresh offline without a refresh token is rejected and forgets", null, offline(), "rejected", false],
    [
      "an inner cause NotAuthorizedException is rejected",
      "ref",
      { name: "AuthError", message: "x", underlyingError: { name: "NotAuthorizedException", message: "Refresh Token has been revoked" } },
      "rejected",
      false,
    ],
    ["no token in the session is rejected", "ref", null, "rejected", false],
  ])("%s", async (_n, refresh, failure, status, kept) => {
    storeTestSession("u1", testJwt({ sub: "s1" }), refresh);
    lib.sessionAnswer = () => (failure === null ? { accessToken: null, idToken: null } : (failure as Error));
    expect(await getAccessToken(true)).toEqual({ token: null, status });
    expect(localStorage.getItem(`${P}.LastAuthUser`) !== null).toBe(kept);
  });

  it("getAccessTokenRetry falls back to the cached token when a forced refresh finds no network", async () => {
    storeTestSession("u1", "cached", "ref");
    lib.sessionAnswer = (force) => (force ? new TypeError("Failed to fetch") : { accessToken: "cached", idToken: null });
    expect(await getAccessTokenRetry(true)).toBe("cached");
    expect(lib.calls).toEqual(["fetchSession true", "fetchSession false"]);
  });

  it("a token obtained writes the session file, as do the library's sign-in and refresh events", async () => {
    storeTestSession("u1", "tok", "ref");
    expect(await getAccessToken(false)).toEqual({ token: "tok", status: "ok" });
    await vi.waitFor(() => expect(order).toEqual(["write", "write"]));
    lib.emit("tokenRefresh");
    lib.emit("signedIn");
    lib.emit("signedOut");
    await vi.waitFor(() => expect(order).toHaveLength(4));
  });

  it.each([
    [{ name: "NotAuthorizedException" }, true],
    [{ message: "x", cause: { message: "Refresh Token has expired" } }, true],
    [{ message: "x", cause: { cause: { name: "TokenRevokedException" } } }, true],
    [{ message: "x", cause: { cause: { cause: { name: "TokenRevokedException" } } } }, false],
    [new TypeError("Failed to fetch"), false],
  ])("isSessionRejected(%j) = %s", (error, rejected) => {
    expect(isSessionRejected(error)).toBe(rejected);
  });
});

describe("hosted sign-in", () => {
  const answerToken = testJwt({ sub: "g-1", username: "google_123", iat: 1_700_000_000 });
  let posted: URLSearchParams[];
  beforeEach(() => {
    posted = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_url: string, init: RequestInit) => {
        posted.push(new URLSearchParams(String(init.body)));
        return new Response(JSON.stringify({ access_token: answerToken, id_token: "id-1", refresh_token: "ref-1" }));
      }),
    );
  });
  const sentUrl = () => new URL(opened[0]);
  const waitOpened = () => vi.waitFor(() => expect(opened).toHaveLength(1));

  it("asks with the parameters in order, exchanges the code once and stores the tokens as the library would", async () => {
    lib.sessionAnswer = () => ({ accessToken: answerToken, idToken: null });
    const done = signInWithProvider("Apple");
    await waitOpened();
    const url = sentUrl();
    expect(`${url.origin}${url.pathname}`).toBe("https://127.0.0.1:8787/oauth2/authorize");
    expect([...url.searchParams.keys()]).toEqual([
      "redirect_uri",
      "response_type",
      "client_id",
      "identity_provider",
      "scope",
      "state",
      "code_challenge",
      "code_challenge_method",
    ]);
    const q = url.searchParams;
    expect([q.get("redirect_uri"), q.get("response_type"), q.get("identity_provider"), q.get("scope"), q.get("code_challenge_method")]).toEqual([
      CALLBACK,
      "code",
      "SignInWithApple",
      "openid email profile aws.cognito.signin.user.admin",
      "S256",
    ]);
    expect(q.get("state")).toMatch(/^[A-Za-z0-9._~-]{32}$/);
    const link = `${CALLBACK}?code=c1&state=${q.get("state")}`;
    shell.deliver("deep-link:received", [link]);
    shell.deliver("deep-link:received", [link]);
    await done;
    expect(posted).toHaveLength(1);
    const form = Object.fromEntries(posted[0]);
    expect(Object.keys(form)).toEqual(["grant_type", "code", "client_id", "redirect_uri", "code_verifier"]);
    expect(form.code_verifier).toMatch(/^[A-Za-z0-9._~-]{128}$/);
    // The verifier is the one the challenge was made from.
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(form.code_verifier)));
    expect(
      btoa(String.fromCharCode(...digest))
        .replace(/\+/g, "-")
        .replace(/\//g, "_")
        .replace(/=+$/, ""),
    ).toBe(q.get("code_challenge"));
    const stored = collectCognitoEntries();
    expect(stored[`${P}.LastAuthUser`]).toBe("google_123");
    expect(stored[`${P}.google_123.accessToken`]).toBe(answerToken);
    expect(stored[`${P}.google_123.idToken`]).toBe("id-1");
    expect(stored[`${P}.google_123.refreshToken`]).toBe("ref-1");
    expect(Number(stored[`${P}.google_123.clockDrift`])).toBeCloseTo(1_700_000_000_000 - Date.now(), -4);
    expect(order.at(-1)).toBe("write");
    expect(shell.windows.get("main")?.focused).toBe(true);
  });

  it("a second delivery of an accepted link is ignored by the next sign-in", async () => {
    lib.sessionAnswer = () => ({ accessToken: answerToken, idToken: null });
    const first = signInWithProvider("Google");
    await waitOpened();
    const link = `${CALLBACK}?code=c1&state=${sentUrl().searchParams.get("state")}`;
    shell.deliver("deep-link:received", [link]);
    await first;
    opened = [];
    const second = signInWithProvider("Google");
    await waitOpened();
    shell.deliver("deep-link:received", [link]);
    await new Promise((r) => setTimeout(r, 10));
    expect(posted).toHaveLength(1);
    shell.deliver("deep-link:received", [`${CALLBACK}?code=c2&state=${sentUrl().searchParams.get("state")}`]);
    await second;
    expect(posted.map((p) => p.get("code"))).toEqual(["c1", "c2"]);
  });

  it("a waiting sign-in takes its callback from the main window's links too, once", async () => {
    lib.sessionAnswer = () => ({ accessToken: answerToken, idToken: null });
    receiveLinks([`${CALLBACK}?code=early&state=x`]); // nothing waits yet: dropped
    const done = signInWithProvider("Google");
    await waitOpened();
    const link = `${CALLBACK}?code=c1&state=${sentUrl().searchParams.get("state")}`;
    receiveLinks(["corvantis://other", link]);
    shell.deliver("deep-link:received", [link]);
    await done;
    expect(posted.map((p) => p.get("code"))).toEqual(["c1"]);
  });

  it("takes its callback only from the shell, never from another window's page", async () => {
    const done = signInWithProvider("Google");
    await waitOpened();
    const link = `${CALLBACK}?code=forged&state=${sentUrl().searchParams.get("state")}`;
    shell.deliver("deep-link:received", [link], "orb");
    shell.deliver("deep-link:received", [`${CALLBACK}?code=c1&state=${sentUrl().searchParams.get("state")}`]);
    await done;
    expect(posted.map((p) => p.get("code"))).toEqual(["c1"]);
  });

  it("a state that differs fails with the verification text", async () => {
    const done = signInWithProvider("Google");
    await waitOpened();
    shell.deliver("deep-link:received", [`${CALLBACK}?code=c1&state=other`]);
    await expect(done).rejects.toThrow(STATE_MISMATCH);
    expect(posted).toHaveLength(0);
  });

  it.each([
    ["error with description", "?error=access_denied&error_description=User%20said%20no", "User said no"],
    ["error alone", "?error=access_denied", "access_denied"],
    ["no code", "?state=x", CANCELED],
  ])("a callback with %s fails with that", async (_n, query, message) => {
    const done = signInWithProvider("Google");
    await waitOpened();
    shell.deliver("deep-link:received", [`${CALLBACK}${query}`]);
    await expect(done).rejects.toThrow(message);
  });

  it("no callback within 180 s ends the wait with canceled and lets go of the subscription", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const done = signInWithProvider("Google");
    const outcome = done.catch((e: Error) => e.message);
    await vi.waitFor(() => expect(opened).toHaveLength(1));
    await vi.advanceTimersByTimeAsync(179_999);
    shell.deliver("deep-link:received", [`${CALLBACK}X?code=1`]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toBe(CANCELED);
  });

  it("cancel pressed as the sign-in starts opens no page and ends it at once, and the next one runs", async () => {
    const done = signInWithProvider("Google");
    cancelProviderSignIn();
    const early = await Promise.race([done.catch((e: Error) => e.message), new Promise((r) => setTimeout(() => r("still waiting"), 1_000))]);
    expect(early).toBe(CANCELED);
    await new Promise((r) => setTimeout(r, 20));
    expect(opened).toEqual([]);
    // The cancel belonged to that attempt alone.
    lib.sessionAnswer = () => ({ accessToken: answerToken, idToken: null });
    const next = signInWithProvider("Google");
    await waitOpened();
    shell.deliver("deep-link:received", [`${CALLBACK}?code=c1&state=${sentUrl().searchParams.get("state")}`]);
    await next;
    expect(opened).toHaveLength(1);
  });

  it("outside the desktop shell it refuses", async () => {
    delete (window as unknown as { webkit?: unknown }).webkit;
    await expect(signInWithProvider("Google")).rejects.toThrow("Social sign-in is only available in the desktop app.");
  });

  it.each([
    [CALLBACK, true],
    [`${CALLBACK}/`, true],
    [`${CALLBACK}?code=1`, true],
    [`${CALLBACK}X`, false],
    [`${CALLBACK}#x`, false],
    ["corvantis://auth/sign-out", false],
  ])("isCallbackLink(%s) = %s", (link, is) => {
    expect(isCallbackLink(link)).toBe(is);
  });
});

describe("PKCE strings", () => {
  it("draws again every byte of 198 or more, so each character is equally likely", () => {
    const bytes = [197, 198, 255, 0, 65, 66, 131, 132];
    let i = 0;
    const s = randomPkceString(6, (b) => b.forEach((_, j) => (b[j] = bytes[i++ % bytes.length])));
    // 197 % 66 = 65 ("~"); 198 and 255 are skipped; 0 → "A"; 65 → "~"; 66 → "A"; 131 → "~"; 132 → "A".
    expect(s).toBe("~A~A~A");
  });
});

describe("sign-out", () => {
  it("forgets the remote connector accounts first, then the library signs out, then the session goes", async () => {
    localStorage.setItem(
      MCP_SERVERS_KEY,
      JSON.stringify([
        { id: "canva", display_name: "Canva", url: "https://mcp.example.test/mcp" },
        { id: "other-remote", display_name: "R", url: "https://other.example.test/mcp" },
        { id: "local", display_name: "L", url: "http://127.0.0.1:9000/mcp" },
        { id: "unreal-cloud", display_name: "U", url: "https://unreal.example.test/mcp" },
      ]),
    );
    storeTestSession("u1", "tok", "ref");
    shell.commands.set("mcp_host_request", (a) => {
      order.push(`${a.path} ${a.body}`);
      if (String(a.body).includes("canva")) throw new Error("host gone");
      return "{}";
    });
    const signOutCall = lib.signOut;
    lib.signOut = async () => {
      order.push("library");
      await signOutCall();
    };
    await signOut();
    // (the start-up restore wrote the local session to the file first)
    expect(order.filter((o) => o !== "write")).toEqual([
      '/forget-account {"serverId":"canva"}',
      '/forget-account {"serverId":"other-remote"}',
      "library",
      "clear",
    ]);
    expect(collectCognitoEntries()).toEqual({});
  });

  it("a failing library sign-out still forgets the session and is passed on", async () => {
    storeTestSession("u1", "tok", "ref");
    lib.signOutError = new Error("offline");
    await expect(signOut()).rejects.toThrow("offline");
    expect(collectCognitoEntries()).toEqual({});
  });
});
