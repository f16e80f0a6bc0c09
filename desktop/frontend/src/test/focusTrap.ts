// What a dialog that holds the focus does with Tab at its two ends. jsdom moves no focus on Tab by itself,
// so only what the dialog does is seen: from its last control Tab goes to its first, and from its first
// Shift+Tab goes to its last.
import { fireEvent } from "@testing-library/react";
import { expect } from "vitest";

export function expectTabStaysIn(dialog: HTMLElement): void {
  const items = [...dialog.querySelectorAll<HTMLElement>("button, input, select, textarea, a[href], [tabindex]")].filter(
    (el) => !el.matches(":disabled") && el.tabIndex >= 0 && !el.closest("[hidden]"),
  );
  expect(items.length).toBeGreaterThan(1);
  const [first, last] = [items[0], items[items.length - 1]];
  last.focus();
  fireEvent.keyDown(last, { key: "Tab" });
  expect(document.activeElement).toBe(first);
  fireEvent.keyDown(first, { key: "Tab", shiftKey: true });
  expect(document.activeElement).toBe(last);
}
