import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastProvider, useToast, type ToastApi } from "./ToastProvider";
import { trimToastMessage } from "./trimToastMessage";
import { TOAST_CLEAR, toastShift } from "./ToastView";
import { setLocaleCode } from "../../i18n/locale";

describe("trimToastMessage", () => {
  it.each([
    ["Saved.", "Saved"],
    ["  Saved.  ", "Saved"],
    ["Saved .", "Saved"],
    ["Saved.\n", "Saved"],
    ["Loading...", "Loading..."],
    ["Loading…", "Loading…"],
    ["Wait..", "Wait."],
    ["Photo updated", "Photo updated"],
    ["   ", ""],
    ["", ""],
  ])("%j -> %j", (input, expected) => {
    expect(trimToastMessage(input)).toBe(expected);
  });
});

let api: ToastApi;
function Grab() {
  api = useToast();
  return null;
}

describe("ToastProvider", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const card = () => document.body.querySelector(".toast-card");

  it("replaces a toast and hides it 2500 ms after the newest one", () => {
    render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.showToast("First."));
    expect(screen.getByRole("status")).toHaveTextContent("First");
    act(() => vi.advanceTimersByTime(2000));
    act(() => api.showToast("Second", "error"));
    expect(card()).toHaveTextContent("Second");
    expect(card()).toHaveAttribute("data-tone", "error");
    act(() => vi.advanceTimersByTime(2499));
    expect(card()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(card()).toBeNull();
  });

  it("a blank message leaves the current toast and its timer alone", () => {
    render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.showToast("Kept"));
    act(() => vi.advanceTimersByTime(1500));
    act(() => api.showToast("   "));
    expect(card()).toHaveTextContent("Kept");
    act(() => vi.advanceTimersByTime(1000));
    expect(card()).toBeNull();
  });

  it("defaults to the success look, gives info the success look, and closes at once", () => {
    render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.showToast("Done"));
    expect(card()).toHaveAttribute("data-tone", "success");
    act(() => api.showToast("Note", "info"));
    expect(card()).toHaveAttribute("data-tone", "success");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(card()).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    ["en", "Close"],
    ["es", "Cerrar"],
  ] as const)("names its close button in the interface's language (%s)", (code, name) => {
    setLocaleCode(code);
    try {
      render(
        <ToastProvider>
          <Grab />
        </ToastProvider>,
      );
      act(() => api.showToast("Listo"));
      fireEvent.click(screen.getByRole("button", { name }));
      expect(card()).toBeNull();
    } finally {
      setLocaleCode("en");
    }
  });

  it("cancels its timer when it goes away, and does nothing without a provider", () => {
    const { unmount } = render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.showToast("Bye"));
    unmount();
    expect(vi.getTimerCount()).toBe(0);
    render(<Grab />);
    expect(() => api.showToast("nobody")).not.toThrow();
    expect(card()).toBeNull();
  });
});

describe("the toast's place", () => {
  const card = { top: 20, bottom: 70, left: 700, right: 988 };
  it.each([
    ["nothing to keep clear", [], 0],
    ["a dialog's header under it", [{ top: 30, bottom: 80, left: 600, right: 960 }], 80 + 8 - 20],
    ["controls elsewhere", [{ top: 30, bottom: 80, left: 10, right: 300 }], 0],
    [
      "a header, then a row of buttons the moved card would meet",
      [
        { top: 10, bottom: 60, left: 640, right: 1000 },
        { top: 70, bottom: 100, left: 900, right: 990 },
      ],
      100 + 8 - 20,
    ],
  ])("with %s it moves down %i px", (_name, controls, shift) => {
    expect(toastShift(card, controls)).toBe(shift);
  });

  it("moves the card below a marked dialog header it would cover", () => {
    const header = document.createElement("header");
    header.setAttribute(TOAST_CLEAR, "");
    document.body.append(header);
    const rects = new Map<Element, DOMRect>([[header, new DOMRect(600, 24, 400, 50)]]);
    const spy = vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      return rects.get(this) ?? (this.classList.contains("toast-card") ? new DOMRect(700, 20, 280, 44) : new DOMRect());
    });
    try {
      render(
        <ToastProvider>
          <Grab />
        </ToastProvider>,
      );
      act(() => api.showToast("Plugin imported", "success"));
      expect((document.querySelector(".toast-card") as HTMLElement).style.transform).toBe("translateY(62px)");
    } finally {
      spy.mockRestore();
      header.remove();
    }
  });
});
