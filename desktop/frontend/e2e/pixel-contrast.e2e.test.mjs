// The pixel contrast check itself, on small pages whose answer is known: a check that reads the text's
// place on one frame and the pixels under it on another reports dark text on the dark wallpaper that no
// reader ever saw.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser } from "./browser.mjs";
import { pixelContrastFindings } from "./pixelContrast.mjs";

// A chat-like list over a black wallpaper that keeps its end in view as it grows, as the program's does,
// with a light card of dark text at its end. The last card is still opening (a long animation, so that
// every check comes in the middle of it): finishing it grows the list, and the list then scrolls, after
// the script that finished it has returned.
const growingList = (openingColor) => `<!doctype html>
<style>
  body { margin: 0; background: #000; font: 16px sans-serif; }
  #list { height: 300px; overflow: auto; }
  .card { background: #fff; color: #111; margin: 0 20px; }
  .opening { animation: open 600s linear; overflow: hidden; }
  @keyframes open { from { height: 0; } to { height: 150px; } }
</style>
<div id="list"><div id="content">
  <div style="height: 400px"></div>
  <div class="card" style="margin-bottom: 150px">Timber</div>
  <div class="card opening" style="color: ${openingColor}">The card that opens</div>
</div></div>
<script>
  const list = document.getElementById("list");
  const toEnd = () => { list.scrollTop = list.scrollHeight; };
  toEnd();
  new ResizeObserver(toEnd).observe(document.getElementById("content"));
</script>`;

// Each page with what a reader finds there: the moving list's cards read wherever they come to stand,
// and dim text is still found, on the list as it moves and on a page that stands still.
const CASES = [
  ["text whose list scrolls once its opening card is finished", growingList("#111"), []],
  ["dim text on the card that opens in a list that scrolls", growingList("#aaa"), [`fixture: "The card that opens" at 2.32:1 (needs 4.5) in div.card.opening`]],
  [
    "a count that changes its figures at every frame where it stands",
    `<!doctype html><body style="margin:0;background:#000;font:16px monospace"><p id="count" style="color:#eee">1000 s</p>
     <script>let n = 1000; const tick = () => { document.getElementById("count").textContent = n++ + " s"; requestAnimationFrame(tick); }; tick();</script>`,
    [],
  ],
  [
    "grey text on the black wallpaper",
    `<!doctype html><body style="margin:0;background:#000;font:16px sans-serif"><p style="color:#333">Too dim</p>`,
    [`fixture: "Too dim" at 1.66:1 (needs 4.5) in p`],
  ],
];

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

for (const [name, html, expected] of CASES) {
  test(`pixel contrast: ${name}`, async () => {
    const page = await browser.context.newPage();
    try {
      await page.setContent(html);
      assert.deepEqual(await pixelContrastFindings(page, "fixture"), expected);
    } finally {
      await page.close();
    }
  });
}
