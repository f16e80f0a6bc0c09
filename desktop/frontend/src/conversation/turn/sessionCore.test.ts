// The session under the turns: a token asked for again, the banners it leaves, and leaving an account.
import { describe, expect, it, vi } from "vitest";
import { type AccessTokenResult } from "../../account/session";
import { DocumentStore } from "../documents/documentStore";
import { MapPanelStore } from "../../rich/maps/mapPanelStore";
import { SocialDraftStore } from "../../rich/social/socialDrafts";
import { harness, typeAndSend, type Harness } from "../../test/turnHarness";

describe("the token", () => {
  it.each([
    [
      "offline keeps a forced refresh's second look",
      [
        { token: null, status: "offline" },
        { token: "cached", status: "ok" },
      ],
      "tok",
      "cached",
      null,
    ],
    [
      "offline twice shows the reconnecting banner",
      [
        { token: null, status: "offline" },
        { token: null, status: "offline" },
      ],
      "tok",
      null,
      "reconnecting",
    ],
    ["rejected shows the sheet", [{ token: null, status: "rejected" }], "tok", null, "reauth"],
    ["signed out stays quiet", [{ token: null, status: "rejected" }], null, null, null],
  ] as const)("%s", async (_name, answers, earlier, expected, banner) => {
    const h = harness();
    h.driver.signedIn(earlier ?? "x");
    if (earlier === null) h.driver.signOut();
    h.tokens.push(...answers.map((a) => ({ ...a })));
    expect(await h.driver.getTokenOrReauth(true)).toBe(expected);
    expect(h.driver.getState().banner).toBe(banner);
    h.driver.dispose();
  });

  it("a successful attempt removes the reconnecting banner", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const h = harness();
      h.tokens.push({ token: null, status: "offline" }, { token: null, status: "offline" });
      await h.driver.getTokenOrReauth(true);
      expect(h.driver.getState().banner).toBe("reconnecting");
      h.tokens.push({ token: "back", status: "ok" });
      await vi.advanceTimersByTimeAsync(1_000);
      expect(h.driver.getState()).toMatchObject({ banner: null, token: "back" });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("leaving an account", () => {
  const jwt = (sub: string) => `e30.${btoa(JSON.stringify({ sub })).replace(/=+$/, "")}.sig`;
  const refusedThenSignedIn = (sub: string) => async (h: Harness) => {
    h.tokens.push({ token: null, status: "rejected" });
    await h.driver.getTokenOrReauth(true);
    h.driver.signedIn(jwt(sub));
  };
  it.each<[string, boolean, (h: Harness) => void | Promise<void>]>([
    ["signing out", false, (h) => h.driver.signOut()],
    ["another user signing in after a refused renewal", false, refusedThenSignedIn("bea")],
    ["the same user signing in again", true, refusedThenSignedIn("ana")],
  ])("%s: the stage keeps its document, picture, map and social drafts: %s", async (_case, kept, leave) => {
    const documents = new DocumentStore();
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const answers: AccessTokenResult[] = [];
    const h = harness({ documents, panelCores: { map: maps, social }, getAccessToken: async () => answers.shift() ?? { token: jwt("ana"), status: "ok" } });
    h.tokens = answers;
    h.driver.signedIn(jwt("ana"));
    h.driver.setTools((t) => ({ ...t, image: true }));
    await typeAndSend(h, "draw a fox");
    documents.start({ doc_id: "d1", title: "Plan" });
    maps.openFromPayload({ map_id: "m1", view_state: { center: [2.35, 48.85], zoom: 12 }, brief: "Cafes" });
    social.openComposerDraft("Social draft");
    await leave(h);
    expect(documents.getState().activeDocId).toBe(kept ? "d1" : null);
    expect(maps.getState().artifact?.mapId ?? null).toBe(kept ? "m1" : null);
    expect(Object.keys(social.getState().drafts)).toHaveLength(kept ? 1 : 0);
    expect(Object.keys(documents.getState().docs)).toEqual(kept ? ["d1"] : []);
    expect(h.driver.getState().viewer).toEqual(kept ? expect.objectContaining({ imageId: "img-1" }) : null);
    h.driver.dispose();
  });
});
