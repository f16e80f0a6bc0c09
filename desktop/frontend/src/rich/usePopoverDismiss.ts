// A popover's ways out: a press outside its boxes, Escape (taken on the way down, so that it closes
// the popover and nothing under it), and, for floating boxes, a scroll outside them or a resize.
// Escape may have a way out of its own: a keyboard user is handed back to where they opened it.
import { useEffect, type RefObject } from "react";

export function usePopoverDismiss(
  open: boolean,
  boxes: readonly RefObject<HTMLElement | null>[],
  close: () => void,
  floating: boolean,
  escape: () => void = close,
): void {
  useEffect(() => {
    if (!open) return;
    const inside = (t: EventTarget | null) => t instanceof Node && boxes.some((b) => b.current?.contains(t));
    const onPress = (e: Event) => {
      if (!inside(e.target)) close();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      escape();
    };
    const onScroll = (e: Event) => {
      if (!inside(e.target)) close();
    };
    document.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    if (floating) {
      window.addEventListener("scroll", onScroll, true);
      window.addEventListener("resize", close);
    }
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", close);
    };
  }, [open, close, floating, boxes, escape]);
}
