// The map and social events of an answer's first stream, on the driver.
import { describe, expect, it } from "vitest";
import { DocumentStore } from "../documents/documentStore";
import { MapPanelStore } from "../../rich/maps/mapPanelStore";
import { SocialDraftStore } from "../../rich/social/socialDrafts";
import { flush, harness, typeAndSend, lastMessage, type Harness } from "../../test/turnHarness";

describe("the map and social events", () => {
  const VIEW = { center: [2.35, 48.85], zoom: 12 };

  it("open the map once, settle its item, add its chip once, and send its brief with the next turn", async () => {
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const h = harness({ panelCores: { map: maps, social } });
    await typeAndSend(h, "cafes near me");
    const on = h.sent[0].handlers;
    on.onMapStart?.({ type: "map_start", title: "Cafes" });
    expect(h.driver.getState().activity.map((a) => [a.id, a.status])).toEqual([["panel-map", "running"]]);
    const payload = {
      type: "map_end",
      map_id: "m1",
      title: "Cafes",
      view_state: VIEW,
      markers: [{ lng_lat: [2.3, 48.8] }],
      brief: "Three cafes in the Marais",
    };
    on.onMapEnd?.(payload);
    on.onMapEnd?.(payload);
    expect(h.driver.getState().activity.map((a) => [a.id, a.status])).toEqual([["panel-map", "done"]]);
    expect(maps.getState()).toMatchObject({ panelOpen: true, artifact: { mapId: "m1", brief: "Three cafes in the Marais" } });
    expect(lastMessage(h)?.attachments).toEqual([
      { kind: "map", id: "m1", title: "Cafes", view_state: VIEW, markers: [{ lng_lat: [2.3, 48.8] }], route: undefined, brief: "Three cafes in the Marais" },
    ]);
    h.sent[0].done.resolve("");
    await flush();
    await typeAndSend(h, "and bakeries?");
    expect(h.sent[1].params.mapBrief).toBe("Three cafes in the Marais");
    h.sent[1].done.resolve("");
    await flush();
    maps.closePanel();
    await typeAndSend(h, "and parks?");
    expect(h.sent[2].params.mapBrief).toBeUndefined();
  });

  it.each<[string, (h: Harness) => void | Promise<void>, string | null]>([
    ["opening another conversation", (h) => h.driver.openConversation("other"), "m1"],
    ["a new chat", (h) => h.driver.startNewChat(), null],
  ])("%s closes the map and its brief stays out of the next turn", async (_case, leave, keptMap) => {
    const maps = new MapPanelStore();
    const h = harness({ panelCores: { map: maps, social: new SocialDraftStore() } });
    maps.openFromPayload({ map_id: "m1", view_state: VIEW, brief: "Three cafes in the Marais" });
    await leave(h);
    expect([maps.getState().panelOpen, maps.getState().artifact?.mapId ?? null]).toEqual([false, keptMap]);
    await typeAndSend(h, "hello");
    expect(h.sent[0].params.mapBrief).toBeUndefined();
  });

  it("an unreadable map and a map error fail the item with the load-error toast or the message", async () => {
    const h = harness({ panelCores: { map: new MapPanelStore(), social: new SocialDraftStore() } });
    await typeAndSend(h, "map");
    const on = h.sent[0].handlers;
    on.onMapStart?.({ type: "map_start", title: "Nowhere" });
    on.onMapEnd?.({ type: "map_end", map_id: "m1", view_state: { zoom: 3 } });
    expect(h.driver.getState().activity.at(-1)).toMatchObject({ id: "panel-map", status: "failed" });
    on.onMapError?.({ type: "map_error", message: "  tiles down " });
    expect(h.notices).toEqual(["Map failed to load", "tiles down"]);
    expect(lastMessage(h)?.attachments).toBeUndefined();
  });

  it("stream a social draft into the panel and settle its item; a failure fails it", async () => {
    const social = new SocialDraftStore();
    const h = harness({ panelCores: { map: new MapPanelStore(), social } });
    await typeAndSend(h, "post about the launch");
    const on = h.sent[0].handlers;
    on.onSocialStart?.({ type: "social_start", draft_id: "d1", title: "Launch" });
    expect(social.getState()).toMatchObject({ activeDraftId: "d1", panelOpen: true });
    expect(h.driver.getState().activity.map((a) => [a.id, a.status])).toEqual([["panel-social", "running"]]);
    on.onSocialEnd?.({ type: "social_end", draft_id: "d1", title: "Launch", platforms: [{ id: "linkedin", text: "We launched" }] });
    expect(h.driver.getState().activity.map((a) => a.status)).toEqual(["done"]);
    expect(social.getState().drafts.d1).toMatchObject({ streaming: false, platforms: [{ id: "linkedin", text: "We launched" }] });
    on.onSocialStart?.({ type: "social_start", draft_id: "d2" });
    on.onSocialError?.({ type: "social_error", draft_id: "d2", message: "quota" });
    expect(h.driver.getState().activity.at(-1)).toMatchObject({ status: "failed", note: "quota" });
    expect(social.getState().drafts.d2.error).toBe("quota");
  });

  it("a map chip opens its map over the other panels; one that does not read as a map opens nothing", () => {
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const h = harness({ panelCores: { map: maps, social } });
    social.openFreshComposerDraft("x");
    h.driver.stage.showImage("img-1", "Picture");
    expect(h.driver.stage.openMapAttachment({ kind: "map", id: "m9", title: "Walk", view_state: VIEW })).toBe(true);
    expect([maps.getState().artifact?.mapId, maps.getState().panelOpen, social.getState().panelOpen, h.driver.getState().viewer]).toEqual([
      "m9",
      true,
      false,
      null,
    ]);
    maps.closePanel();
    expect(h.driver.stage.openMapAttachment({ kind: "map", id: "m10", view_state: { zoom: 2 } })).toBe(false);
    expect([maps.getState().artifact?.mapId, maps.getState().panelOpen]).toEqual(["m9", false]);
  });

  it("are ignored on the later streams of a turn", async () => {
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const h = harness({ panelCores: { map: maps, social } });
    await typeAndSend(h, "go");
    const later = h.driver.streamHandlersFor(h.driver.currentGeneration, "chat-1", new AbortController().signal);
    later.onMapEnd?.({ type: "map_end", map_id: "m1", view_state: VIEW });
    later.onSocialStart?.({ type: "social_start", draft_id: "d1" });
    expect([maps.getState().panelOpen, social.getState().panelOpen, h.driver.getState().activity]).toEqual([false, false, []]);
  });

  it("the social switch opens a draft to write in and closes it; the map switch turned off closes the map", async () => {
    const maps = new MapPanelStore();
    const social = new SocialDraftStore();
    const h = harness({ panelCores: { map: maps, social } });
    h.driver.modes.togglePanelMode("social");
    expect(social.getState().panelOpen).toBe(true);
    expect(social.getState().drafts[social.getState().activeDraftId!].title).toBe("Social draft");
    h.driver.modes.togglePanelMode("social");
    expect(social.getState().panelOpen).toBe(false);
    h.driver.modes.togglePanelMode("map");
    maps.openFromPayload({ map_id: "m", view_state: VIEW });
    h.driver.modes.togglePanelMode("map");
    expect(maps.getState()).toMatchObject({ panelOpen: false, artifact: { mapId: "m" } });
  });

  const openings: [string, (h: Harness, social: SocialDraftStore) => Promise<void>][] = [
    ["the social switch", async (h) => h.driver.modes.togglePanelMode("social")],
    [
      "a draft still streaming",
      async (h) => {
        await typeAndSend(h, "a post about the launch");
        h.sent[0].handlers.onSocialStart?.({ type: "social_start", draft_id: "d1", title: "Launch" });
      },
    ],
    ["a saved draft", async (_h, social) => void social.hydrateSavedDraft({ draft_id: "s1", title: "Saved" })],
  ];
  const leavings: [string, (h: Harness) => void][] = [
    ["a new chat", (h) => h.driver.startNewChat()],
    ["signing out", (h) => h.driver.signOut()],
  ];
  it.each(openings.flatMap(([opened, open]) => leavings.map(([left, leave]) => [opened, left, open, leave] as const)))(
    "the social panel opened by %s closes with %s, and the next answer's map shows",
    async (_opened, _left, open, leave) => {
      const maps = new MapPanelStore();
      const social = new SocialDraftStore();
      const h = harness({ panelCores: { map: maps, social } });
      await open(h, social);
      expect(social.getState().panelOpen).toBe(true);
      leave(h);
      expect([social.getState().panelOpen, h.driver.modes.getState().panels.social]).toEqual([false, false]);
      h.driver.signedIn("tok");
      await typeAndSend(h, "cafes near me");
      h.sent.at(-1)!.handlers.onMapEnd?.({ type: "map_end", map_id: "m1", view_state: VIEW });
      expect([maps.getState().panelOpen, social.getState().panelOpen]).toEqual([true, false]);
    },
  );

  it.each(["social", "travel"] as const)("the %s switch turned on clears the map, the picture, the previewed file and the document", (toggle) => {
    const maps = new MapPanelStore();
    const documents = new DocumentStore();
    const h = harness({ panelCores: { map: maps, social: new SocialDraftStore() }, documents });
    maps.openFromPayload({ map_id: "m", view_state: VIEW });
    h.driver.stage.showImage("img-1", "a fox");
    h.driver.composer.addFiles([{ name: "a.txt", type: "text/plain", file: new Blob(["a"]) }]);
    documents.start({ type: "document_start", doc_id: "d1", title: "Plan" });
    h.driver.modes.togglePanelMode(toggle);
    expect([maps.getState().panelOpen, h.driver.getState().viewer, h.driver.getState().previewFile, documents.getState().activeDocId]).toEqual([
      false,
      null,
      null,
      null,
    ]);
  });
});
