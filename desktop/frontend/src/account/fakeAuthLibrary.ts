// A sign-in library for tests: it keeps its "session" in local storage under the real key layout, so the
// session mirror and the stored-token reads see what the real library would leave there.

import { STANDIN_CLIENT_ID } from "./authConfig";
import type { AuthLibrary, AuthLibraryConfig, LibrarySession, LibrarySignInResult, LibraryUser } from "./authLibrary";
import { setAuthLibrary } from "./authLibrary";

const P = `CognitoIdentityServiceProvider.${STANDIN_CLIENT_ID}`;

/** An unsigned token with the given claims. */
export function testJwt(claims: Record<string, unknown>): string {
  const part = (v: object) => btoa(JSON.stringify(v)).replace(/=+$/, "").replace(/\+/g, "-").replace(/\//g, "_");
  return `${part({ alg: "none" })}.${part(claims)}.`;
}

export function storeTestSession(user: string, access: string | null, refresh: string | null): void {
  localStorage.setItem(`${P}.LastAuthUser`, user);
  if (access) localStorage.setItem(`${P}.${user}.accessToken`, access);
  if (refresh) localStorage.setItem(`${P}.${user}.refreshToken`, refresh);
}

export interface FakeAuthLibrary extends AuthLibrary {
  configs: AuthLibraryConfig[];
  calls: string[];
  /** What signIn does for a user name: a result, or an error to throw. */
  signInAnswer: (username: string, password: string) => LibrarySignInResult | Error;
  /** What fetchSession(force) gives: a session or an error. */
  sessionAnswer: (force: boolean) => LibrarySession | Error;
  signOutError: Error | null;
  user: LibraryUser | null;
  attributes: Record<string, string | undefined>;
  emit(event: string): void;
}

export function installFakeAuthLibrary(): FakeAuthLibrary {
  const listeners = new Set<(e: string) => void>();
  const stored = () => {
    const user = localStorage.getItem(`${P}.LastAuthUser`);
    return user ? localStorage.getItem(`${P}.${user}.accessToken`) : null;
  };
  const fake: FakeAuthLibrary = {
    configs: [],
    calls: [],
    signInAnswer: (username) => {
      storeTestSession(username, testJwt({ sub: `sub-${username}`, username, iat: 1 }), `ref-${username}`);
      return { isSignedIn: true, nextStep: { signInStep: "DONE" } };
    },
    sessionAnswer: () => ({ accessToken: stored(), idToken: null }),
    signOutError: null,
    user: null,
    attributes: {},
    configure(config) {
      fake.configs.push(config);
    },
    async signIn(username, password) {
      fake.calls.push(`signIn ${username} ${password}`);
      const r = fake.signInAnswer(username, password);
      if (r instanceof Error) throw r;
      return r;
    },
    async signOut() {
      fake.calls.push("signOut");
      if (fake.signOutError) throw fake.signOutError;
    },
    async fetchSession(force) {
      fake.calls.push(`fetchSession ${force}`);
      const r = fake.sessionAnswer(force);
      if (r instanceof Error) throw r;
      return r;
    },
    async currentUser() {
      fake.calls.push("currentUser");
      if (!fake.user) throw Object.assign(new Error("not signed in"), { name: "UserUnAuthenticatedException" });
      return fake.user;
    },
    async userAttributes() {
      return fake.attributes;
    },
    onAuthEvent(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    emit(event) {
      listeners.forEach((l) => l(event));
    },
  };
  setAuthLibrary(fake);
  return fake;
}
