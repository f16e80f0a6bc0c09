// Layers that own the keyboard while they are open: a dialog (the account and integrations hubs, the
// permission prompt, a confirmation) or a box opened inside one (a crop editor, a list). Only the top
// layer acts, so a box opened inside a dialog takes Escape before the dialog, and the dialog's focus
// hold lets the box have the focus while it is open.
//
// Escape is taken on the way down (a capture listener on the document) and goes no further: it must never
// reach the screen behind, where it would stop a running turn. A layer that is not modal (a panel beside
// the chat) takes Escape only while the focus is inside it; otherwise the key goes to the next layer down
// that takes it, or to the screen when none does.
import { useEffect, useRef, type RefObject } from "react";

export interface ModalLayerOptions {
  /** What Escape does while this is the top layer; nothing when absent, and the key is still taken. */
  onEscape?: () => void;
  /**
   * Hold the focus: it moves into the layer when the layer opens (on `initialFocus`, or the layer's own
   * box), Tab and Shift+Tab go round the layer's controls, a focus that lands on the page behind comes
   * back, and when the layer closes the focus goes back where it was.
   */
  holdFocus?: boolean;
  initialFocus?: RefObject<HTMLElement | null>;
  /**
   * False for a layer beside the page rather than over it: it takes Escape only while the focus is inside
   * its box, and never holds the focus or keeps a layer below from holding it.
   */
  modal?: boolean;
}

interface Layer {
  box: RefObject<HTMLElement | null>;
  options: RefObject<ModalLayerOptions>;
}

const layers: Layer[] = [];
const isModal = (layer: Layer) => layer.options.current.modal !== false;

/** The top layer that takes a key pressed on `target`: a modal one always, another with the focus inside. */
function topFor(target: EventTarget | null): Layer | undefined {
  for (let i = layers.length - 1; i >= 0; i--) {
    const layer = layers[i];
    if (isModal(layer) || (target instanceof Node && layer.box.current?.contains(target))) return layer;
  }
  return undefined;
}

/** The top modal layer: the one whose focus hold, if any, is in force. */
const isTop = (layer: Layer) => topFor(null) === layer;

const FOCUSABLE = [
  "button:not(:disabled)",
  "input:not(:disabled):not([type='hidden'])",
  "select:not(:disabled)",
  "textarea:not(:disabled)",
  "summary",
  "a[href]",
  "[tabindex]",
  "[contenteditable='true']",
].join(", ");

/** The controls Tab reaches inside `box`, in order. */
export function tabbableIn(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.tabIndex >= 0 && !el.closest("[inert], [aria-hidden='true'], [hidden]") && (typeof el.checkVisibility !== "function" || el.checkVisibility()),
  );
}

/** The body's child that holds `node`: the page itself, or a box portalled beside it. */
function branchOf(node: Node): Node | null {
  let at: Node | null = node;
  while (at && at.parentNode !== document.body) at = at.parentNode;
  return at;
}

export function useModalLayer(active: boolean, box: RefObject<HTMLElement | null>, options: ModalLayerOptions = {}): void {
  const latest = useRef(options);
  latest.current = options;
  useEffect(() => {
    if (!active) return;
    const layer: Layer = { box, options: latest };
    const hold = Boolean(latest.current.holdFocus) && latest.current.modal !== false;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    layers.push(layer);
    if (hold) (latest.current.initialFocus?.current ?? box.current)?.focus();

    const onKey = (e: KeyboardEvent) => {
      const root = box.current;
      if (!root) return;
      if (e.key === "Escape") {
        if (topFor(e.target) !== layer) return;
        e.preventDefault();
        e.stopPropagation();
        latest.current.onEscape?.();
        return;
      }
      if (e.key !== "Tab" || !hold || !isTop(layer)) return;
      // Tab goes round the layer's controls in their order: from the last to the first, and from a focus
      // that is not on one of them (the layer's own box) to the first, or with Shift to the last.
      const items = tabbableIn(root);
      e.preventDefault();
      if (items.length === 0) {
        root.focus();
        return;
      }
      const at = items.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : at < 0 || at === items.length - 1 ? 0 : at + 1;
      items[next].focus();
    };
    // A click on the page behind (the title bar's buttons still work while a dialog is open) would leave
    // the focus there; boxes portalled beside the page (a notice's close button) keep theirs.
    const onFocusIn = (e: FocusEvent) => {
      const root = box.current;
      if (!hold || !isTop(layer) || !root || !(e.target instanceof Node) || root.contains(e.target)) return;
      if (branchOf(e.target) === branchOf(root)) (latest.current.initialFocus?.current ?? root).focus();
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocusIn);
      layers.splice(layers.indexOf(layer), 1);
      if (hold && before?.isConnected && before !== document.body) before.focus();
    };
  }, [active, box]);
}
