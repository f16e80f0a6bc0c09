// Escape does one thing, the top layer's: an open slash menu or name dialog takes it wherever the focus
// is, the panels beside the chat (an opened offer, an opened place) only with the focus inside them, and
// the running answer stops only when no layer took it.
import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ProjectNameDialog } from "../agent/WorkspaceViews";
import { en } from "../i18n/tables";
import { richEn } from "../i18n/areas/rich";
import { ToastProvider } from "../look/toast/ToastProvider";
import { PlacePanel } from "../rich/maps/PlaceCards";
import { TravelResultCard } from "../rich/travel/TravelResultCard";
import { payload } from "../rich/travel/travelFixtures";
import { fakeTurnDriver } from "../test/fakeTurnDriver";
import { ChatCoresProvider } from "./chatHooks";
import { Composer } from "./Composer";

type Side = "offer" | "place" | null;
type Target = "composer" | "dialog" | "side";

function setup(side: Side, dialog: boolean) {
  const stopAnswer = vi.fn();
  // What the app does with an Escape no layer took: it stops the running answer.
  const onKey = (e: KeyboardEvent) => e.key === "Escape" && !e.defaultPrevented && stopAnswer();
  window.addEventListener("keydown", onKey);
  const closePlace = vi.fn();
  const closeDialog = vi.fn();
  const f = fakeTurnDriver();
  const tree = (withDialog: boolean) => (
    <ToastProvider>
      <ChatCoresProvider value={f.driver}>
        <Composer t={en} showStop={false} />
        {side === "offer" && <TravelResultCard payload={payload()} locale="en" accessToken={null} />}
        {side === "place" && (
          <PlacePanel
            poi={{ id: "p1", name: "Blue Cafe", typeLabel: "Cafe", lat: 0, lng: 0 }}
            t={{ ...richEn, code: "en" }}
            language="en"
            fetchDetails={() => new Promise(() => undefined)}
            closeLabel="Close"
            onClose={closePlace}
            onDirections={() => undefined}
            directionsPending={false}
          />
        )}
        {withDialog && <ProjectNameDialog folder="/home/ana/site" initial="site" confirmLabel="Create" t={en} onDone={closeDialog} />}
      </ChatCoresProvider>
    </ToastProvider>
  );
  const view = render(tree(false));
  if (side === "offer") {
    // A press focuses the row first, as it does on the page.
    const row = screen.getAllByTestId("offer-item")[0];
    row.focus();
    fireEvent.click(row);
  }
  // The dialog opens over a panel already open, as it does on the page.
  if (dialog) view.rerender(tree(true));
  const sideOpen = () => (side === "offer" ? screen.queryByTestId("offer-details") !== null : side === "place" && closePlace.mock.calls.length === 0);
  return { stopAnswer, closeDialog, sideOpen, off: () => window.removeEventListener("keydown", onKey) };
}

let cleanupKeys: (() => void) | null = null;
afterEach(() => {
  cleanupKeys?.();
  cleanupKeys = null;
});

describe("Escape with layers open", () => {
  // side open, slash menu, name dialog, where the key is pressed; then: menu shown, side open, dialog cancelled, answer stopped.
  const cases: [string, Side, boolean, boolean, Target, [boolean, boolean, boolean, boolean]][] = [
    ["the slash menu over an opened offer hides, the offer stays", "offer", true, false, "composer", [false, true, false, false]],
    ["the slash menu over an opened place hides, the place stays", "place", true, false, "composer", [false, true, false, false]],
    ["the slash menu alone hides and the answer goes on", null, true, false, "composer", [false, false, false, false]],
    ["the name dialog over an opened offer closes, the offer stays", "offer", false, true, "dialog", [false, true, true, false]],
    ["the name dialog over an opened place closes, the place stays", "place", false, true, "dialog", [false, true, true, false]],
    ["the name dialog alone closes and the answer goes on", null, false, true, "dialog", [false, false, true, false]],
    ["an opened offer with the focus in the composer stays and the answer stops", "offer", false, false, "composer", [false, true, false, true]],
    ["an opened place with the focus in the composer stays and the answer stops", "place", false, false, "composer", [false, true, false, true]],
    ["an opened offer with the focus inside closes and the answer goes on", "offer", false, false, "side", [false, false, false, false]],
    ["an opened place with the focus inside closes and the answer goes on", "place", false, false, "side", [false, false, false, false]],
  ];

  it.each(cases)("%s", (_name, side, menu, dialog, on, [menuAfter, sideAfter, dialogClosed, stops]) => {
    const s = setup(side, dialog);
    cleanupKeys = s.off;
    const field = screen.getByRole("textbox", { name: en.composerPlaceholder });
    if (menu) fireEvent.change(field, { target: { value: "/" } });
    expect(screen.queryByTestId("slash-menu") !== null).toBe(menu);
    const target = {
      composer: field,
      dialog: screen.queryByRole("dialog", { name: en.projectNameTitle })?.querySelector("input"),
      // The opened offer took the focus its pressed row had (the row is gone).
      side: side === "offer" ? (document.activeElement as HTMLElement) : screen.queryByTestId("place-panel"),
    }[on];
    if (!target) throw new Error(`nothing to press Escape on: ${on}`);
    target.focus();
    fireEvent.keyDown(target, { key: "Escape" });
    expect(screen.queryByTestId("slash-menu") !== null).toBe(menuAfter);
    expect(s.sideOpen()).toBe(sideAfter);
    expect(s.closeDialog.mock.calls).toEqual(dialogClosed ? [[null]] : []);
    expect(s.stopAnswer).toHaveBeenCalledTimes(stops ? 1 : 0);
  });
});
