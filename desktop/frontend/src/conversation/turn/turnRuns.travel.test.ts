import { describe, expect, it } from "vitest";
import { es } from "../../i18n/tables";
import { handleStreamEvent, newAccumulator } from "../../service/streamEvents";
import { fakeTurnDriver } from "../../test/fakeTurnDriver";
import { payload } from "../../rich/travel/travelFixtures";
import { DocumentStore } from "../documents/documentStore";

async function startedTurn(strings = {}) {
  const h = fakeTurnDriver({ overrides: strings });
  await h.type("flights to Cancún");
  const on = h.sent[0].params.handlers!;
  const feed = (event: Record<string, unknown>) => handleStreamEvent(event, on, newAccumulator());
  return { h, feed };
}

describe("the travel events of a turn", () => {
  it("runs a travel item, then settles it done, closes the picture and opens the trip panel", async () => {
    const { h, feed } = await startedTurn();
    h.driver.stage.showImage("img-1", "a fox");
    feed({ type: "travel_start", title: "MEX → CUN" });
    expect(h.driver.getState().activity).toMatchObject([{ id: "panel-travel", status: "running", kind: "read" }]);
    expect(h.driver.stage.panels.trip.getState().panelOpen).toBe(false);

    feed({ type: "travel_end", ...payload() });
    expect(h.driver.getState().viewer).toBeNull();
    expect(h.driver.getState().activity).toMatchObject([{ id: "panel-travel", status: "done", label: "Searched travel options · Mexico City → Cancún" }]);
    expect(h.driver.stage.panels.trip.getState()).toMatchObject({ panelOpen: true, trip: { title: "Mexico City → Cancún", placeholder: false } });
    expect(h.driver.modes.getState().panels).toEqual({ social: false, trip: true, map: false });
  });

  it.each([
    ["  No seats left  ", undefined, "No seats left"],
    ["", undefined, "Request failed"],
    [undefined, es, "Error en la solicitud"],
  ])("fails the item and tells %j", async (message, strings, told) => {
    const { h, feed } = await startedTurn(strings ? { strings: () => strings } : {});
    feed({ type: "travel_start", title: "Trip" });
    feed({ type: "travel_error", ...(message === undefined ? {} : { message }), reason: "x" });
    expect(h.driver.getState().activity).toMatchObject([{ id: "panel-travel", status: "failed", note: told }]);
    expect(h.notices).toEqual([told]);
    expect(h.driver.stage.panels.trip.getState().panelOpen).toBe(false);
  });

  it("ignores the travel events of a later stream of the turn", async () => {
    const { h } = await startedTurn();
    const later = h.driver.streamHandlersFor(h.driver.currentGeneration, h.driver.getState().activeChatId, new AbortController().signal);
    for (const type of ["travel_start", "travel_end", "travel_error"]) handleStreamEvent({ type, ...payload(), message: "x" }, later, newAccumulator());
    expect(h.driver.getState().activity).toEqual([]);
    expect(h.driver.stage.panels.trip.getState()).toEqual({ trip: null, panelOpen: false });
    expect(h.notices).toEqual([]);
  });
});

describe("the trip flag and the trip panel", () => {
  it("opens a placeholder with Trip mode, closes with it, and follows the panel's own close", () => {
    const documents = new DocumentStore();
    const h = fakeTurnDriver({ overrides: { documents } });
    h.driver.stage.showImage("img-1", "a fox");
    documents.start({ doc_id: "d1", title: "Plan" });
    h.driver.modes.togglePanelMode("social");
    h.driver.modes.togglePanelMode("travel");
    expect(h.driver.modes.getState().panels).toEqual({ social: false, trip: true, map: false });
    expect(h.driver.stage.panels.trip.getState()).toEqual({ panelOpen: true, trip: { title: "Trip", placeholder: true, payload: null } });
    expect([h.driver.getState().viewer, documents.getState().activeDocId]).toEqual([null, null]);
    h.driver.modes.togglePanelMode("travel");
    expect(h.driver.stage.panels.trip.getState().panelOpen).toBe(false);

    h.driver.stage.panels.trip.openTripResult(payload());
    expect(h.driver.modes.getState().panels.trip).toBe(true);
    h.driver.stage.panels.trip.closePanel();
    expect(h.driver.modes.getState().panels.trip).toBe(false);
    h.driver.stage.panels.trip.openTripResult(payload());
    h.driver.modes.closePanels();
    expect(h.driver.stage.panels.trip.getState()).toMatchObject({ panelOpen: false, trip: { placeholder: false } });
  });
});
