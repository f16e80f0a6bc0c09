import { onTestFinished } from "vitest";

export interface SeenToast {
  text: string;
  tone: string;
}

export interface ToastLog {
  /** Every toast put on screen since the log began, in order, whether or not it is still shown. */
  readonly seen: readonly SeenToast[];
  /** The texts of `seen`. */
  texts(): string[];
}

/**
 * A toast hides itself on its own timer. A test that looks for one on screen after any wait races that
 * timer, and on a loaded machine the toast can be gone before the look; a test that looks for the absence
 * of one passes when the toast came and went unseen. This log takes each toast down the moment it is put
 * on screen (an observer's callback runs before any timer can take the card away again), so a test reads
 * what the user was shown however late it reads. Call it inside a test: it stops when the test ends.
 */
export function recordToasts(): ToastLog {
  const seen: SeenToast[] = [];
  // What each card showed when last looked at: a card that shows a new toast, or a new card, is a new toast.
  const shown = new WeakMap<Element, string>();
  const look = () => {
    for (const card of document.body.querySelectorAll<HTMLElement>(".toast-card")) {
      const now = { text: card.querySelector(".toast-text")?.textContent ?? "", tone: card.dataset.tone ?? "" };
      const key = JSON.stringify(now);
      if (shown.get(card) !== key) seen.push(now);
      shown.set(card, key);
    }
  };
  const observer = new MutationObserver(look);
  observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: ["data-tone"] });
  look();
  onTestFinished(() => observer.disconnect());
  return { seen, texts: () => seen.map((t) => t.text) };
}
