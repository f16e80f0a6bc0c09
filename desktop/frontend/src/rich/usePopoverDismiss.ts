// A popover's ways out: a press outside its boxes, Escape (taken on the way down, so that it closes
// the popover and nothing under it), and, for floating boxes, a resize or a scroll of what holds them
// that moved its field, which would leave the popover behind it. A list elsewhere that scrolls (the chat
// following an answer as it is written) moves neither, and leaves the popover open; so does the news of
// a scroll that ended before the popover opened (a browser tells scrolls a frame late, after a click
// that came in meanwhile: the click that opened it, just after bringing its field into view).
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
    // Where the boxes in the page's flow stood when the popover opened: the scroll that matters moves
    // one. A box fixed on the screen (the popover itself, placed beside its field just after this) never
    // moves with a scroll.
    const flowing = (b: RefObject<HTMLElement | null>) => b.current && getComputedStyle(b.current).position !== "fixed";
    const placed = boxes.map((b) => ({ box: b, at: b.current?.getBoundingClientRect() }));
    const moved = (holder: Node) =>
      placed.some(({ box, at }) => {
        if (!box.current || !holder.contains(box.current) || !flowing(box)) return false;
        const now = box.current.getBoundingClientRect();
        return !at || now.left !== at.left || now.top !== at.top;
      });
    const onScroll = (e: Event) => {
      const t = e.target;
      if (!inside(t) && t instanceof Node && moved(t)) close();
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
