// Text contrast measured on the pixels a reader sees. The accessibility checker leaves text over the
// wallpaper undecided (it cannot read a picture behind a see-through interface), so this takes the
// page's own picture with every text made invisible, and holds each run of text, in its colour, against
// the mean of the pixels under it. WCAG's levels: 4.5:1, or 3:1 for large text.

/** The runs of visible text in `scope` (a selector; the whole page when absent): boxes and colours. */
function textRuns(page, scope) {
  return page.evaluate((selector) => {
    // The screen as it settles: a text still fading in would be read at its passing opacity, while the
    // screenshot below finishes every animation that ends (on a loaded machine the check often comes
    // within a fade's moment of the screen's opening).
    for (const animation of document.getAnimations()) {
      if (animation.effect?.getComputedTiming().endTime !== Infinity) animation.finish();
    }
    // WCAG asks no contrast of controls that cannot be used.
    const DISABLED = ":disabled, [aria-disabled='true']";
    const roots = selector ? [...document.querySelectorAll(selector)] : [document.body];
    const parse = (text) => {
      const [r, g, b, a = 1] = (text.match(/[\d.]+/g) ?? ["0", "0", "0", "0"]).map(Number);
      return [r, g, b, a];
    };
    const opacityOf = (el) => {
      let o = 1;
      for (let at = el; at && at instanceof Element; at = at.parentElement) o *= Number(getComputedStyle(at).opacity);
      return o;
    };
    const runs = [];
    const add = (el, rects, sample) => {
      const style = getComputedStyle(el);
      // What a scrolling or clipping box around the text hides is not under it for the reader.
      let view = { x: 0, y: 0, right: innerWidth, bottom: innerHeight };
      for (let at = el.parentElement; at && at !== document.body; at = at.parentElement) {
        const { overflowX, overflowY } = getComputedStyle(at);
        if (overflowX === "visible" && overflowY === "visible") continue;
        const r = at.getBoundingClientRect();
        view = { x: Math.max(view.x, r.left), y: Math.max(view.y, r.top), right: Math.min(view.right, r.right), bottom: Math.min(view.bottom, r.bottom) };
      }
      const boxes = [...rects]
        .map((r) => ({
          x: Math.max(view.x, r.left),
          y: Math.max(view.y, r.top),
          right: Math.min(view.right, r.right),
          bottom: Math.min(view.bottom, r.bottom),
        }))
        .filter((r) => r.right - r.x >= 2 && r.bottom - r.y >= 2);
      if (!boxes.length) return;
      // Text under a dialog's backdrop or another box is not what the reader sees there.
      const hit = document.elementFromPoint((boxes[0].x + boxes[0].right) / 2, (boxes[0].y + boxes[0].bottom) / 2);
      if (!hit || !(el.contains(hit) || hit.contains(el))) return;
      const [r, g, b, a] = parse(style.color);
      const size = parseFloat(style.fontSize);
      const weight = Number(style.fontWeight) || 400;
      runs.push({
        text: sample.trim().replace(/\s+/g, " ").slice(0, 40),
        where: `${el.tagName.toLowerCase()}${[...el.classList].map((c) => `.${c}`).join("")}`,
        color: [r, g, b, a * opacityOf(el)],
        large: size >= 24 || (size >= 18.66 && weight >= 700),
        boxes,
      });
    };
    for (const root of roots) {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const el = node.parentElement;
        if (!el || !node.textContent.trim() || el.closest("svg, script, style")) continue;
        if (!el.checkVisibility({ opacityProperty: true, visibilityProperty: true }) || el.closest(DISABLED)) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        add(el, range.getClientRects(), node.textContent);
      }
      for (const field of root.querySelectorAll("input:not([type=hidden]):not([type=checkbox]):not([type=radio]), textarea")) {
        if (field.value && !field.disabled && field.checkVisibility({ opacityProperty: true, visibilityProperty: true }))
          add(field, [field.getBoundingClientRect()], field.value);
      }
    }
    return runs;
  }, scope ?? null);
}

/** The mean colour of the pixels in each box, from a screenshot taken with all text hidden. */
async function backdrops(page, runs) {
  const hide = await page.addStyleTag({
    content:
      "*, *::before, *::after, *::placeholder { color: transparent !important; -webkit-text-fill-color: transparent !important; text-shadow: none !important; caret-color: transparent !important; }",
  });
  let shot;
  try {
    shot = (await page.screenshot({ animations: "disabled" })).toString("base64");
  } finally {
    await hide.evaluate((el) => el.remove());
  }
  return page.evaluate(
    async ([png, boxesOfRuns]) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      const scale = bitmap.width / innerWidth;
      return boxesOfRuns.map((boxes) => {
        const sum = [0, 0, 0];
        let n = 0;
        for (const b of boxes) {
          const [x, y] = [Math.floor(b.x * scale), Math.floor(b.y * scale)];
          const [w, h] = [Math.max(1, Math.floor((b.right - b.x) * scale)), Math.max(1, Math.floor((b.bottom - b.y) * scale))];
          const data = context.getImageData(x, y, w, h).data;
          for (let i = 0; i < data.length; i += 4) {
            sum[0] += data[i];
            sum[1] += data[i + 1];
            sum[2] += data[i + 2];
            n++;
          }
        }
        return sum.map((v) => v / Math.max(1, n));
      });
    },
    [shot, runs.map((r) => r.boxes)],
  );
}

const channel = (v) => {
  const c = v / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
};
const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);

/** The contrast of a text colour (with its alpha) drawn over a backdrop colour. */
export function contrastOver([r, g, b, a], backdrop) {
  const drawn = [r, g, b].map((v, i) => v * a + backdrop[i] * (1 - a));
  const [hi, lo] = [luminance(drawn), luminance(backdrop)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// A run's pixels must come from the frame its place was read in: a list that keeps its end in view
// scrolls a frame after the growth that finishing an animation causes, and pictures arriving move what
// is under them. So the places are read again after each screenshot, and a run measured only where it
// stood still; one that moved is taken again at its new place, a bounded number of times. A run is known
// by its element and its boxes, not its words, which a ticking count changes where it stands.
const SCREENSHOTS_AT_MOST = 5;
const place = (run) => JSON.stringify([run.where, run.boxes]);

/**
 * One line for each run of text in `scope` that reads below its level, named after `screen`;
 * `exempt` lists texts let through (with the reason the caller gives in its own code).
 */
export async function pixelContrastFindings(page, screen, { scope, exempt = [] } = {}) {
  const read = async () => (await textRuns(page, scope)).filter((run) => !exempt.includes(run.text));
  const measured = new Set();
  const findings = [];
  let pending = await read();
  for (let n = 1; pending.length; n++) {
    if (n > SCREENSHOTS_AT_MOST) {
      const [run] = pending;
      throw new Error(`${screen}: "${run.text}" in ${run.where} kept moving through ${SCREENSHOTS_AT_MOST} screenshots`);
    }
    const under = await backdrops(page, pending);
    const now = await read();
    const still = new Set(now.map(place));
    pending.forEach((run, i) => {
      if (!still.has(place(run))) return;
      measured.add(place(run));
      const ratio = contrastOver(run.color, under[i]);
      const needed = run.large ? 3 : 4.5;
      if (ratio < needed) findings.push(`${screen}: "${run.text}" at ${ratio.toFixed(2)}:1 (needs ${needed}) in ${run.where}`);
    });
    pending = now.filter((run) => !measured.has(place(run)));
  }
  return findings;
}
