// Documents small enough for the archive limits whose parts are millions of elements: each is read up
// to what the readers keep, in bounded time and memory, or refused with the reason shown.
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { beforeAll, describe, expect, it } from "vitest";
import { frontendBytes } from "../../test/frontendFiles.mjs";
import { peakResidentBytes, residentBytes } from "../../test/processMemory.mjs";
import { processorSeconds } from "../../test/processTime.mjs";
import { buildAttachmentContext, TRUNCATION_MARK } from "./attachmentContext";
import { DocumentTooComplexError, ELEMENT_BUDGET } from "./attachmentLimits";
import { docxHtmlCut, firstSheetCut } from "./documentReaders";
import { boundedArchive, countElements, cutPart } from "./partBounds";

const MB = 1024 * 1024;
const fixture = (name: string) => frontendBytes(`src/conversation/attachments/fixtures/${name}`) as Uint8Array<ArrayBuffer>;

// One of the fixtures with a part replaced by `before`, `unit` (or the units it makes, numbered from 1)
// repeated to 31.9 MB, and `after`; written straight into the part's bytes, so that making the file
// holds little more than the file.
function flooded(name: string, part: string, before: string, unit: string | ((n: number) => string), after: string): Uint8Array<ArrayBuffer> {
  const parts = unzipSync(fixture(name));
  if (!parts[part]) throw new Error(`${name} has no ${part}`);
  const size = Math.floor(31.9 * MB);
  const bytes = new Uint8Array(size + before.length + after.length);
  const encoder = new TextEncoder();
  let at = encoder.encodeInto(before, bytes).written;
  const end = at + size;
  for (let n = 1; at < end; n++) {
    const text = typeof unit === "string" ? unit : unit(n);
    if (at + text.length > end) break;
    at += encoder.encodeInto(text, bytes.subarray(at)).written;
  }
  at += encoder.encodeInto(after, bytes.subarray(at)).written;
  parts[part] = bytes.subarray(0, at);
  return zipSync(parts, { level: 1 }) as Uint8Array<ArrayBuffer>;
}

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const documentOf = (unit: string | ((n: number) => string), open = "", close = "") =>
  flooded("plan.docx", "word/document.xml", `<?xml version="1.0"?><w:document ${W}><w:body>${open}`, unit, `${close}</w:body></w:document>`);
const S = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
// An attribute's value long enough that a file of a million attributes packs small.
const VALUE = "v".repeat(24);

describe("a document of millions of small elements, attributes or references", () => {
  const made = new Map<string, Uint8Array<ArrayBuffer>>();
  const files: [string, () => Uint8Array<ArrayBuffer>, (bytes: ArrayBuffer) => Promise<{ cut: boolean }>][] = [
    ["one-letter paragraphs.docx", () => documentOf("<w:p><w:r><w:t>a</w:t></w:r></w:p>"), (b) => docxHtmlCut(b)],
    ["empty paragraphs.docx", () => documentOf("<w:p/>"), (b) => docxHtmlCut(b)],
    ["a paragraph of millions of attributes.docx", () => documentOf((n) => ` a${n}="${VALUE}"`, "<w:p><w:p", "/></w:p>"), (b) => docxHtmlCut(b)],
    [
      "a text of millions of references.docx",
      () => documentOf("&amp;", "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>", "</w:t></w:r></w:p>"),
      (b) => docxHtmlCut(b),
    ],
    [
      "a long sheet.xlsx",
      () =>
        flooded(
          "prices.xlsx",
          "xl/worksheets/sheet1.xml",
          `<?xml version="1.0"?><worksheet ${S}><sheetData>`,
          (n) => `<row r="${n}"><c r="A${n}" t="inlineStr"><is><t>a</t></is></c></row>`,
          "</sheetData></worksheet>",
        ),
      (b) => firstSheetCut(b),
    ],
    [
      "a row of millions of attributes.xlsx",
      () =>
        flooded(
          "prices.xlsx",
          "xl/worksheets/sheet1.xml",
          `<?xml version="1.0"?><worksheet ${S}><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row><row r="2"`,
          (n) => ` a${n}="${VALUE}"`,
          "/></sheetData></worksheet>",
        ),
      (b) => firstSheetCut(b),
    ],
  ];

  // The files are made, and the readers' modules loaded, before any is read: what is measured is the reading.
  beforeAll(async () => {
    for (const [name, make] of files) made.set(name, make());
    await buildAttachmentContext([
      { name: "plan.docx", file: new Blob([fixture("plan.docx")]) },
      { name: "prices.xlsx", file: new Blob([fixture("prices.xlsx")]) },
    ]);
    await docxHtmlCut(fixture("plan.docx").buffer);
    // Making six files of 32 MB parts takes its time on a loaded machine; none of it is measured.
  }, 120_000);

  // The highest the process has ever held, against what it held before: what reading took at its peak.
  // Time is the process's own processor time: a loaded machine stretches the clock, not the work.
  const bounded = async <T>(read: () => Promise<T>): Promise<T> => {
    const before = residentBytes();
    const started = processorSeconds();
    const result = await read();
    expect(processorSeconds() - started).toBeLessThan(5);
    expect(peakResidentBytes() - before).toBeLessThan(256 * MB);
    return result;
  };

  it.each(files)("%s is attached and previewed, each within 5 s and 256 MB, up to the kept text", async (name, _make, preview) => {
    const bytes = made.get(name) as Uint8Array<ArrayBuffer>;
    expect(bytes.length).toBeLessThan(4 * MB);
    const { text } = await bounded(() => buildAttachmentContext([{ name, file: new Blob([bytes]) }]));
    expect(text.slice(0, 200)).toMatch(new RegExp(`^--- File: ${name} ---\n`));
    expect(text.endsWith(TRUNCATION_MARK)).toBe(true);
    expect((await bounded(() => preview(bytes.buffer))).cut).toBe(true);
  });

  it("a document whose body a relationship finds under another name is cut as one named so", async () => {
    const parts = unzipSync(documentOf("<w:p/>"));
    parts["word/body.dat"] = parts["word/document.xml"];
    delete parts["word/document.xml"];
    parts["_rels/.rels"] = strToU8(strFromU8(parts["_rels/.rels"]).replace('Target="word/document.xml"', 'Target="/word/&#98;ody.dat"'));
    const bytes = zipSync(parts, { level: 1 }) as Uint8Array<ArrayBuffer>;
    const { text } = await bounded(() => buildAttachmentContext([{ name: "renamed.docx", file: new Blob([bytes]) }]));
    expect(text.endsWith(TRUNCATION_MARK)).toBe(true);
    expect((await bounded(() => docxHtmlCut(bytes.buffer))).cut).toBe(true);
  });

  it("shared strings that cannot be cut are refused, on the attachment line and in the preview", async () => {
    const bytes = flooded("prices.xlsx", "xl/sharedStrings.xml", `<?xml version="1.0"?><sst ${S}>`, "<si><t>a</t></si>", "</sst>");
    const { text } = await buildAttachmentContext([{ name: "strings.xlsx", file: new Blob([bytes]) }]);
    expect(text).toBe(
      `[strings.xlsx] Not read: a part of the file holds more than the ${ELEMENT_BUDGET} elements attached documents are read up to, and cannot be cut.`,
    );
    await expect(firstSheetCut(bytes.buffer)).rejects.toBeInstanceOf(DocumentTooComplexError);
  });

  it("a drawing the spreadsheet reader parses, though not named .xml, counts as well", async () => {
    const parts = unzipSync(fixture("prices.xlsx"));
    parts["xl/drawings/vmlDrawing1.vml"] = strToU8(`<xml>${"<v:shape/>".repeat(400_000)}</xml>`);
    const bytes = zipSync(parts, { level: 1 }) as Uint8Array<ArrayBuffer>;
    await expect(bounded(() => firstSheetCut(bytes.buffer))).rejects.toBeInstanceOf(DocumentTooComplexError);
  });
});

describe("cutting a part", () => {
  const doc = (body: string) => `<?xml version="1.0"?><w:document ${W}><!-- <w:p> --><w:body>${body}</w:body></w:document>`;
  it.each([
    // Each element, attribute ("=") and reference ("&") weighs one: the head's version and namespace two.
    ["paragraphs past the budget", doc("<w:p><w:t>a</w:t></w:p>".repeat(5)), 8, doc("<w:p><w:t>a</w:t></w:p>".repeat(2))],
    ["empty paragraphs", doc("<w:p/>".repeat(10)), 6, doc("<w:p/>".repeat(2))],
    ["a table kept whole", doc('<w:tbl><w:tr a=">"><w:tc/></w:tr></w:tbl><w:p/><w:p/>'), 8, doc('<w:tbl><w:tr a=">"><w:tc/></w:tr></w:tbl>')],
    [
      "a table cut after its last row that fits",
      doc("<w:tbl>" + "<w:tr><w:tc/></w:tr>".repeat(4) + "</w:tbl>"),
      9,
      doc("<w:tbl>" + "<w:tr><w:tc/></w:tr>".repeat(2) + "</w:tbl>"),
    ],
    ["text with markup in CDATA", doc("<w:p><![CDATA[<w:p><w:p>]]></w:p><w:p/><w:p/>"), 6, doc("<w:p><![CDATA[<w:p><w:p>]]></w:p><w:p/>")],
    ["paragraphs of attributes", doc('<w:p a="1" b="2"/>'.repeat(3)), 10, doc('<w:p a="1" b="2"/>'.repeat(2))],
    ["paragraphs of references", doc("<w:p>&amp;&lt;</w:p>".repeat(3)), 7, doc("<w:p>&amp;&lt;</w:p>")],
    ["a part within the budget", doc("<w:p/>"), 10, doc("<w:p/>")],
    ["a part with no body past the budget", `<sst ${S}>${"<si/>".repeat(5)}</sst>`, 3, null],
    [
      "rows of a sheet",
      `<worksheet ${S}><sheetData>${"<row><c/></row>".repeat(4)}</sheetData><mergeCells/></worksheet>`,
      7,
      `<worksheet ${S}><sheetData><row><c/></row><row><c/></row></sheetData></worksheet>`,
    ],
  ])("%s", (_name, xml, budget, expected) => {
    expect(cutPart(xml, budget)).toBe(expected);
  });

  it("counts the elements a part opens, not its closing tags, declarations or comments, and each attribute and reference", () => {
    expect(countElements(strToU8('<?xml version="1.0"?><!-- x --><a><b/><c></c></a>'))).toBe(4);
    expect(countElements(strToU8('<a x="1" y="2"><b/>&amp;&#65;</a>'))).toBe(6);
  });

  it("leaves a document within the budget as it is, and cuts the largest part of one past it", () => {
    const small = fixture("plan.docx");
    expect(boundedArchive(small)).toEqual({ bytes: small, cut: false });
    const { bytes, cut } = boundedArchive(documentOf("<w:p/>"), undefined, 1000);
    const kept = unzipSync(bytes);
    expect(cut).toBe(true);
    expect(countElements(kept["word/document.xml"])).toBeLessThanOrEqual(1000);
    expect(strFromU8(kept["word/document.xml"]).endsWith("<w:p/></w:body></w:document>")).toBe(true);
  });
});
