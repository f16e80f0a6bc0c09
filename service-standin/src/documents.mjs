// Documents the stand-in writes during an answer (the "document" scenario streams this one), and
// their finished exports: markdown and HTML, served from the stand-in's own origin. A document
// without a PDF or Word export shows those as not available.

export const DOCUMENTS = {
  "standin-plan": {
    title: "Tower plan",
    markdown: [
      "# Tower plan",
      "",
      "Three towers around the square, the tallest to the north.",
      "",
      "| Tower | Floors | Height (m) |",
      "| --- | --- | --- |",
      "| North | 24 | 86 |",
      "| East | 16 | 58 |",
      "| West | 12 | 44 |",
      "",
      "Street trees every 8 m along the avenue.",
      "",
    ].join("\n"),
  },
};

const EXPORT = /^([a-z0-9-]{1,64})\.(md|html)$/;

function escapeHtml(text) {
  return text.replace(/[<>&"]/g, (c) => ({ "<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;" })[c]);
}

/** The addresses of a known document's exports, or null. */
export function documentUrls(id, baseUrl) {
  if (!Object.hasOwn(DOCUMENTS, id)) return null;
  return { md: `${baseUrl}/exports/${id}.md`, html: `${baseUrl}/exports/${id}.html` };
}

/** One export file ("<id>.md" or "<id>.html"), or null. */
export function documentExport(name) {
  const m = EXPORT.exec(name);
  const doc = m && Object.hasOwn(DOCUMENTS, m[1]) ? DOCUMENTS[m[1]] : null;
  if (!doc) return null;
  if (m[2] === "md") return { type: "text/markdown; charset=utf-8", body: doc.markdown };
  return { type: "text/html; charset=utf-8", body: `<!doctype html><meta charset="utf-8"><title>${escapeHtml(doc.title)}</title><pre>${escapeHtml(doc.markdown)}</pre>` };
}
