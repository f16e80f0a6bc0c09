// A popover's ways out: a press outside its boxes, Escape (taken on the way down, so that it closes
// the popover and nothing under it), and, for floating boxes, a resize or a scroll of what holds them,
// which would leave the popover behind its field. A list elsewhere that scrolls (the chat following an
// answer as it is written) moves neither, and leaves the popover open.
// Escape may have a way out of its own: a keyboard user is handed back to where they opened it.
import { useEffect, type RefObject } from "react";
import { useModalLayer } from "../look/modalLayer";

export function usePopoverDismiss(
  open: boolean,
  boxes: readonly RefObject<HTMLElement | null>[],
  close: () => void,
  floating: boolean,
  escape: () => void = close,
): void {
  // The popover is the top layer while open; its first box is the one that holds what it shows.
  useModalLayer(open, boxes[0], { onEscape: escape });
  useEffect(() => {
    if (!open) return;
    const inside = (t: EventTarget | null) => t instanceof Node && boxes.some((b) => b.current?.contains(t));
    const onPress = (e: Event) => {
      if (!inside(e.target)) close();
    };
    const onScroll = (e: Event) => {
      const t = e.target;
      if (!inside(t) && t instanceof Node && boxes.some((b) => b.current && t.contains(b.current))) close();
    };
    document.addEventListener("pointerdown", onPress, true);
    if (floating) {
      window.addEventListener("scroll", onScroll, true);
      window.addEventListener("resize", close);
    }
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", close);
    };
  }, [open, close, floating, boxes]);
}
