// The screen's wiring of the session: a refused renewal names the account from the cached profile.
import { describe, expect, it } from "vitest";
import { setAuthLibrary } from "../account/authLibrary";
import { resetAuthSessionRestore } from "../account/authSession";
import { installFakeAuthLibrary } from "../account/fakeAuthLibrary";
import { writeCachedProfile } from "../account/profile";
import { getAccessToken, signInWithPassword } from "../account/session";
import { harness } from "../test/turnHarness";
import { defaultTurnDeps } from "./chatServices";

describe("the token", () => {
  it("a refused renewal opens the sheet with the cached profile's e-mail, and its tokens are gone", async () => {
    localStorage.clear();
    resetAuthSessionRestore();
    const lib = installFakeAuthLibrary();
    try {
      const token = await signInWithPassword("ana@example.test", "pw");
      writeCachedProfile({ displayName: "Ana", email: "ana@example.test", photoURL: null, initials: "A" });
      lib.sessionAnswer = () => Object.assign(new Error("Refresh Token has been revoked"), { name: "NotAuthorizedException" });
      const h = harness({ getAccessToken, accountEmail: defaultTurnDeps.accountEmail });
      h.driver.signedIn(token!);
      expect(await h.driver.getTokenOrReauth(true)).toBeNull();
      expect(h.driver.getState()).toMatchObject({ banner: "reauth", reauthEmail: "ana@example.test", token });
      expect(JSON.stringify({ ...localStorage })).not.toContain(token!);
      h.driver.dispose();
    } finally {
      setAuthLibrary(null);
      localStorage.clear();
    }
  });
});
