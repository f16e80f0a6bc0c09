// Notices take themselves away on the page's own timer (a toast hides 2.5 s after it shows). A test that
// waits for one with a locator, or clicks it, races that timer, and on a loaded machine it loses: the step
// before can take longer than the notice stays. So the page keeps a record of every notice the moment it
// shows, and the tests read the record. A MutationObserver's callback runs in the same task as the change
// that showed the notice, before any timer can take it away, so no notice can be missed.

/**
 * Runs in the page (an init script, or once a page is loaded): keeps `window.__notices`, one entry per text
 * a notice showed, in order. A notice whose text changes in place (a later toast replaces the one shown)
 * counts again.
 */
export function keepNotices() {
  if (window.__notices) return;
  window.__notices = [];
  const shown = new WeakMap();
  const look = () => {
    for (const el of document.querySelectorAll(".toast-text")) {
      const text = el.textContent ?? "";
      if (text && shown.get(el) !== text) {
        shown.set(el, text);
        window.__notices.push(text);
      }
    }
  };
  new MutationObserver(look).observe(document, { childList: true, subtree: true, characterData: true });
  look();
}

/** The same, as a script for the program's own web view (WebDriver's asynchronous script). */
export const KEEP_NOTICES_SCRIPT = `(${keepNotices})(); arguments[0](true);`;

/** Has `page` (Playwright) keep its notices from its next load on, and from now on if it is loaded. */
export async function keepNoticesOf(page) {
  await page.addInitScript(keepNotices);
  if (page.url() !== "about:blank") await page.evaluate(keepNotices);
}

/**
 * Waits until `page` shows a notice containing `text` (a notice drops a closing full stop, so one in `text`
 * is not asked for) and answers the notice's whole text. Each wait reads on from the notice the last one
 * found, so that a second wait for the same text asks for a second notice, or for the first one still on
 * screen: a notice shown again with the text it already shows changes nothing on the page.
 */
export async function noticeShown(page, text, timeout) {
  const want = text.replace(/\.$/, "");
  const handle = await page.waitForFunction(
    (t) => {
      const notices = window.__notices ?? [];
      const from = window.__noticesRead ?? 0;
      const at = notices.findIndex((n, i) => i >= from && n.includes(t));
      if (at >= 0) {
        window.__noticesRead = at + 1;
        return notices[at];
      }
      return [...document.querySelectorAll(".toast-text")].map((el) => el.textContent).find((n) => n?.includes(t)) ?? null;
    },
    want,
    { timeout },
  );
  return handle.jsonValue();
}

/** Closes the notice on screen, if its timer has not already: a click the timer cannot take away. */
export async function closeNotice(page) {
  await page.evaluate(() => document.querySelector(".toast-close")?.click());
}
