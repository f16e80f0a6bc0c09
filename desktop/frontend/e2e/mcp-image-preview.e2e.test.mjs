// The preview of a picture an MCP tool returned, drawn where it is drawn for users: a real canvas,
// real image decoding and JPEG encoding in Chromium.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { blankPage } from "./browser.mjs";

let blank;
let page;
before(async () => {
  blank = await blankPage();
  page = blank.page;
});
after(async () => blank?.close());

async function previewOf(width, height) {
  return page.evaluate(
    async ([w, h]) => {
      const { previewDataUrl } = await import("/__e2e/imagePreview.js");
      const src = document.createElement("canvas");
      src.width = w;
      src.height = h;
      const c = src.getContext("2d");
      c.fillStyle = "#ff0000";
      c.fillRect(0, 0, w / 2, h);
      c.fillStyle = "#0000ff";
      c.fillRect(w / 2, 0, w / 2, h);
      const png = src.toDataURL("image/png");
      const url = await previewDataUrl(png.slice(png.indexOf(",") + 1), "image/png");
      if (!url) return { url };
      const img = new Image();
      img.src = url;
      await img.decode();
      const out = document.createElement("canvas");
      out.width = img.width;
      out.height = img.height;
      const o = out.getContext("2d");
      o.drawImage(img, 0, 0);
      const at = (x, y) => Array.from(o.getImageData(x, y, 1, 1).data.slice(0, 3));
      return { head: url.slice(0, 23), width: img.width, height: img.height, left: at(5, 5), right: at(img.width - 5, 5) };
    },
    [width, height],
  );
}

test("a 4000×2000 PNG gets a 960×480 JPEG preview data URL", async () => {
  const p = await previewOf(4000, 2000);
  assert.equal(p.head, "data:image/jpeg;base64,");
  assert.deepEqual([p.width, p.height], [960, 480]);
  assert.ok(p.left[0] > 200 && p.left[2] < 60, `left ${p.left}`);
  assert.ok(p.right[2] > 200 && p.right[0] < 60, `right ${p.right}`);
});

test("a small picture is never enlarged; bytes that are no picture give no preview", async () => {
  const small = await previewOf(300, 100);
  assert.deepEqual([small.width, small.height], [300, 100]);
  const none = await page.evaluate(async () => {
    const { previewDataUrl } = await import("/__e2e/imagePreview.js");
    return previewDataUrl(btoa("not a picture at all"), "image/png");
  });
  assert.equal(none, null);
});
