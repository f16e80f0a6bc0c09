import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getAccessToken, readAccountEmail, readStoredSession, signInWithPassword, signOutSession } from "./session";

const answer = (n: number, expiresIn = 3600) =>
  new Response(JSON.stringify({ access_token: `acc-${n}`, refresh_token: `ref-${n}`, token_type: "Bearer", expires_in: expiresIn, email: "ana@example.test" }), { status: 200 });

let fetchMock: ReturnType<typeof vi.fn>;
beforeEach(() => {
  localStorage.clear();
  vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "http://127.0.0.1:9");
  fetchMock = vi.fn();
  vi.stubGlobal("fetch", fetchMock);
});
afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

const bodies = () => fetchMock.mock.calls.map(([, init]) => JSON.parse(String((init as RequestInit).body)));

describe("the stored session", () => {
  it("signs in, serves the stored token, renews it when forced or near its end, and never keeps the password", async () => {
    fetchMock.mockResolvedValueOnce(answer(1, 3600)).mockResolvedValueOnce(answer(2, 30)).mockResolvedValueOnce(answer(3));
    await signInWithPassword(" ana@example.test ", "pw");
    expect(bodies()[0]).toEqual({ grant_type: "password", email: "ana@example.test", password: "pw" });
    expect(await getAccessToken(false)).toEqual({ token: "acc-1", status: "ok" });
    expect(await getAccessToken(true)).toEqual({ token: "acc-2", status: "ok" });
    // acc-2 ends within the renewal margin, so even an unforced read renews it.
    expect(await getAccessToken(false)).toEqual({ token: "acc-3", status: "ok" });
    expect(bodies().slice(1)).toEqual([
      { grant_type: "refresh_token", refresh_token: "ref-1" },
      { grant_type: "refresh_token", refresh_token: "ref-2" },
    ]);
    expect(JSON.stringify({ ...localStorage })).not.toContain("pw\"");
  });

  it("renews once for callers that ask at the same time (refresh tokens rotate)", async () => {
    fetchMock.mockResolvedValueOnce(answer(1)).mockResolvedValueOnce(answer(2));
    await signInWithPassword("ana@example.test", "pw");
    const [a, b] = await Promise.all([getAccessToken(true), getAccessToken(true)]);
    expect([a.token, b.token]).toEqual(["acc-2", "acc-2"]);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a network failure is offline and keeps the session", () => Promise.reject(new TypeError("Failed to fetch")), "offline", true],
    ["a 503 is offline", async () => new Response("{}", { status: 503 }), "offline", true],
    ["a refused refresh token is rejected and forgets the session", async () => new Response(JSON.stringify({ detail: "NotAuthorizedException: Invalid Refresh Token" }), { status: 401 }), "rejected", false],
  ] as const)("%s", async (_name, refresh, status, kept) => {
    fetchMock.mockResolvedValueOnce(answer(1)).mockImplementationOnce(refresh);
    await signInWithPassword("ana@example.test", "pw");
    expect(await getAccessToken(true)).toEqual({ token: null, status });
    expect(readStoredSession() !== null).toBe(kept);
    // The account stays named for the sign-in form either way.
    expect(readAccountEmail()).toBe("ana@example.test");
    if (kept) expect(await getAccessToken(false)).toEqual({ token: "acc-1", status: "ok" });
  });

  it("signed out is rejected without a request; sign-out forgets first and revokes", async () => {
    expect(await getAccessToken(false)).toEqual({ token: null, status: "rejected" });
    expect(fetchMock).not.toHaveBeenCalled();
    fetchMock.mockResolvedValueOnce(answer(1)).mockRejectedValueOnce(new TypeError("offline"));
    await signInWithPassword("ana@example.test", "pw");
    await signOutSession();
    expect(readStoredSession()).toBeNull();
    expect(readAccountEmail()).toBe("");
    expect(bodies()[1]).toEqual({ refresh_token: "ref-1" });
  });

  it("a sign-in of another account leaves nothing of the one whose renewal was refused", async () => {
    const other = new Response(JSON.stringify({ access_token: "acc-b", refresh_token: "ref-b", expires_in: 3600, email: "bo@example.test" }), { status: 200 });
    fetchMock.mockResolvedValueOnce(answer(1)).mockResolvedValueOnce(new Response("{}", { status: 401 })).mockResolvedValueOnce(other);
    await signInWithPassword("ana@example.test", "pw");
    await getAccessToken(true);
    await signInWithPassword("bo@example.test", "pw");
    expect(readAccountEmail()).toBe("bo@example.test");
    expect(Object.keys(localStorage).filter((k) => k.includes("ana@"))).toEqual([]);
  });

  it("a renewal whose answer names no account keeps the stored one, so a later refusal still names it", async () => {
    const bare = new Response(JSON.stringify({ access_token: "acc-2", refresh_token: "ref-2", expires_in: 3600 }), { status: 200 });
    fetchMock.mockResolvedValueOnce(answer(1)).mockResolvedValueOnce(bare).mockResolvedValueOnce(new Response("{}", { status: 401 }));
    await signInWithPassword("ana@example.test", "pw");
    expect(await getAccessToken(true)).toEqual({ token: "acc-2", status: "ok" });
    expect(readStoredSession()).toMatchObject({ user: "ana@example.test", email: "ana@example.test", accessToken: "acc-2", refreshToken: "ref-2" });
    expect(Object.keys(localStorage).filter((k) => k.includes(".username."))).toEqual([]);
    expect(await getAccessToken(true)).toEqual({ token: null, status: "rejected" });
    expect(readAccountEmail()).toBe("ana@example.test");
  });

  it("a sign-in answer without an e-mail files the session under the e-mail typed", async () => {
    fetchMock.mockResolvedValueOnce(new Response(JSON.stringify({ access_token: "acc-1", refresh_token: "ref-1" }), { status: 200 }));
    await signInWithPassword(" ana@example.test ", "pw");
    expect(readStoredSession()).toMatchObject({ user: "ana@example.test", email: "ana@example.test", accessToken: "acc-1" });
  });

  it("a wrong password is thrown as the service's refusal", async () => {
    fetchMock.mockResolvedValueOnce(new Response(JSON.stringify({ detail: "NotAuthorizedException: Incorrect username or password." }), { status: 401 }));
    await expect(signInWithPassword("ana@example.test", "nope")).rejects.toMatchObject({ name: "NotAuthorizedException" });
    expect(readStoredSession()).toBeNull();
  });
});
