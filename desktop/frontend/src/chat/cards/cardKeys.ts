// The cards' keyboard: the arrows walk the focus through the card's controls, digits pick choices.
import type { KeyboardEvent } from "react";

export function withModifier(e: KeyboardEvent): boolean {
  return e.altKey || e.ctrlKey || e.metaKey;
}

export function isTextField(el: EventTarget | null): boolean {
  return el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement;
}

/** The digit 1 to 9 of a key, or null. */
export function digitOf(e: KeyboardEvent): number | null {
  return /^[1-9]$/.test(e.key) ? Number(e.key) : null;
}

/** Moves the focus one step up or down among the card's controls (those marked `data-card-nav`), clamped. */
export function moveFocus(card: HTMLElement | null, e: KeyboardEvent): boolean {
  if (!card || (e.key !== "ArrowDown" && e.key !== "ArrowUp")) return false;
  const items = Array.from(card.querySelectorAll<HTMLElement>("[data-card-nav]:not(:disabled)"));
  if (items.length === 0) return false;
  const at = items.findIndex((el) => el === document.activeElement);
  const next = at < 0 ? 0 : Math.max(0, Math.min(items.length - 1, at + (e.key === "ArrowDown" ? 1 : -1)));
  items[next].focus();
  return true;
}
