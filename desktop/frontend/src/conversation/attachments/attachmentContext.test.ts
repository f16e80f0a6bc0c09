import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { describe, expect, it, vi } from "vitest";
import { frontendBytes } from "../../test/frontendFiles.mjs";
import {
  ATTACHMENT_READ_LIMIT_BYTES,
  buildAttachmentContext,
  fileExtension,
  isImageFile,
  isTextFile,
  pdfText,
  TRUNCATION_MARK,
  type DocumentReaders,
} from "./attachmentContext";
import { docxText, spreadsheetCsv } from "./documentReaders";
import { fitWithin } from "./downscaleImage";
import { deflatedPart, MB, zerosPart, zipOf } from "./fixtures/zipFixtures";
import { pdfPagesWith } from "./pdfPages";

const fixture = (name: string) => frontendBytes(`src/conversation/attachments/fixtures/${name}`) as Uint8Array<ArrayBuffer>;
const file = (name: string, content: BlobPart, type = "") => new File([content], name, { type });

const readers: DocumentReaders = {
  docxText,
  spreadsheetCsv,
  pdfPages: (bytes) => pdfPagesWith(pdfjs, bytes),
  downscale: async (_blob, name) => ({ filename: name, mime_type: "image/jpeg", data_base64: "AAAA", width: 1568, height: 1176 }),
};

const read = (...files: File[]) =>
  buildAttachmentContext(
    files.map((f) => ({ file: f, name: f.name, type: f.type })),
    readers,
  );

describe("which kind a file is", () => {
  it.each([
    ["notes.TXT", ".txt"],
    [".env", ""],
    ["archive.tar.gz", ".gz"],
    ["noext", ""],
  ])("%s has the extension %j", (name, ext) => expect(fileExtension(name)).toBe(ext));

  it.each([
    ["photo.HEIC", "", true],
    ["scan.bin", "image/png", true],
    ["notes.txt", "text/plain", false],
  ])("%s (%j) is a picture: %s", (name, type, picture) => expect(isImageFile(name, type)).toBe(picture));

  it.each([
    [".env", "", false],
    ["script.PY", "", true],
    ["data", "application/json", true],
    ["page", "text/html", true],
    ["sheet.xlsx", "", false],
  ])("%s (%j) is read as text: %s", (name, type, text) => expect(isTextFile(name, type)).toBe(text));
});

describe("buildAttachmentContext", () => {
  it("cuts one file at 12,000 characters and the whole text at 28,000", async () => {
    const one = await read(file("long.txt", "a".repeat(12_000) + "b"));
    expect(one.text).toBe(`--- File: long.txt ---\n${"a".repeat(12_000)}\n… [truncated]`);

    const three = await read(file("a.txt", "x".repeat(12_000)), file("b.txt", "y".repeat(12_000)), file("c.txt", "z".repeat(12_000)));
    expect(three.text.endsWith("z".repeat(100) + "\n… [truncated]")).toBe(true);
    expect(three.text.length).toBe(28_000 + "\n… [truncated]".length);
  });

  it("gives each kind its exact text, joined with blank lines", async () => {
    const context = await read(
      file("plan.docx", fixture("plan.docx")),
      file("prices.xlsx", fixture("prices.xlsx")),
      file("two-pages.pdf", fixture("two-pages.pdf"), "application/pdf"),
      file("old.xls", fixture("old.xls"), "application/vnd.ms-excel"),
      file("blob.bin", fixture("blob.bin")),
      file("mystery", fixture("blob.bin"), "application/x-thing"),
    );
    expect(context.text).toBe(
      [
        "--- File: plan.docx ---\nTower plan\n\nRead the notes\n\n", // the reader ends each paragraph with a blank line
        '--- File: prices.xlsx ---\nItem,Price,Note\n"Lamp, brass",12.5,"says ""hi"""',
        "\n--- Página 1 ---\nFirst page\n\n--- Página 2 ---\nSecond page\n",
        "[old.xls] Could not read spreadsheet file.",
        "[Attached: blob.bin (unknown type)] Binary or non-text attachment; file contents are not included.",
        "[Attached: mystery (application/x-thing)] Binary or non-text attachment; file contents are not included.",
      ].join("\n\n"),
    );
    expect(context.images).toEqual([]);
  });

  it("sends pictures scaled by their own rule, a .heic without a type included", async () => {
    const context = await read(file("shot.heic", "bytes"));
    expect(context.text).toBe("[Image attached: shot.heic] (1568×1176, vision input)");
    expect(context.images).toEqual([{ filename: "shot.heic", mime_type: "image/jpeg", data_base64: "AAAA" }]);
  });

  it("turns each failure into its own line and goes on with the rest", async () => {
    const failing: DocumentReaders = {
      docxText: () => Promise.reject(new Error("zip")),
      spreadsheetCsv: () => Promise.reject(new Error("zip")),
      pdfPages: () => Promise.reject(new Error("pdf")),
      downscale: () => Promise.reject(new Error("Canvas not available")),
    };
    const unreadable = { name: "locked.txt", type: "text/plain", file: { size: 1 } as unknown as Blob };
    const context = await buildAttachmentContext(
      [
        { file: null, name: "gone.txt" },
        unreadable,
        { file: file("a.png", "x", "image/png") },
        { file: file("w.docx", "x") },
        { file: file("s.xlsx", "x") },
        { file: file("p.pdf", "x") },
        { file: file("ok.md", "fine") },
      ],
      failing,
    );
    expect(context.text.split("\n\n")).toEqual([
      "[locked.txt] The user attached a file, but it could not be read as text in this context.",
      "[Image: a.png] could not be encoded.",
      "[w.docx] Could not read DOCX file.",
      "[s.xlsx] Could not read spreadsheet file.",
      "[p.pdf] Could not read PDF file.",
      "--- File: ok.md ---\nfine",
    ]);
  });

  // A PDF of many pages, each with the given text, counting the pages read.
  function longPdf(pageText: string, numPages = 20_000) {
    const getPage = vi.fn(async () => ({
      getTextContent: async () => ({ items: pageText ? [{ str: pageText }] : [] }),
      cleanup: () => {},
    }));
    const lib = { getDocument: () => ({ promise: Promise.resolve({ numPages, getPage }), destroy: async () => {} }) };
    const pdfReaders: DocumentReaders = { ...readers, pdfPages: (bytes, enough) => pdfPagesWith(lib as never, bytes, enough) };
    return { getPage, pdfReaders };
  }

  it.each([
    ["pages of text", "w".repeat(1000), 13],
    ["empty pages", "", 600],
  ])("reads a long PDF of %s only until its text is past the limit", async (_, pageText, most) => {
    const { getPage, pdfReaders } = longPdf(pageText);
    const context = await buildAttachmentContext([{ file: file("long.pdf", "%PDF"), name: "long.pdf" }], pdfReaders);
    expect(context.text.endsWith(TRUNCATION_MARK)).toBe(true);
    expect(getPage.mock.calls.length).toBeLessThanOrEqual(most);
  });

  it("refuses a file over the size bound with a clear line before reading any of it", async () => {
    const huge = (name: string) => ({
      name,
      file: {
        size: ATTACHMENT_READ_LIMIT_BYTES + 1,
        slice: () => {
          throw new Error("read");
        },
      } as unknown as Blob,
    });
    const spies: DocumentReaders = { docxText: vi.fn(), spreadsheetCsv: vi.fn(), pdfPages: vi.fn(), downscale: vi.fn() };
    const context = await buildAttachmentContext([huge("scan.pdf"), huge("plan.docx"), huge("sheet.xlsx"), huge("photo.png")], spies);
    expect(context.text.split("\n\n")).toEqual(
      ["scan.pdf", "plan.docx", "sheet.xlsx", "photo.png"].map((n) => `[${n}] Not read: the file is 50 MB, and attached files are read up to 50 MB.`),
    );
    for (const spy of Object.values(spies)) expect(spy).not.toHaveBeenCalled();
    expect(ATTACHMENT_READ_LIMIT_BYTES).toBe(50 * 1024 * 1024);
  });

  it("refuses a Word file or sheet that unpacks past the limit with a clear line, its size declared or hidden", async () => {
    // 256 MB of zeros in under 2 MB: read whole, it would raise the page by about a gigabyte.
    const bomb = (main: string, declared: number) => zipOf([deflatedPart("[Content_Types].xml", "<Types/>"), zerosPart(main, 256 * MB, declared)]);
    const context = await read(
      file("declared.docx", bomb("word/document.xml", 256 * MB)),
      file("hidden.docx", bomb("word/document.xml", 1024)),
      file("hidden.xlsx", bomb("xl/worksheets/sheet1.xml", 1024)),
    );
    expect(context.text.split("\n\n")).toEqual(
      ["declared.docx", "hidden.docx", "hidden.xlsx"].map(
        (n) => `[${n}] Not read: the file unpacks to more than attached documents are read up to (32 MB in one part, 96 MB in all).`,
      ),
    );
  });

  it("reads a large text file only as far as its limit needs", async () => {
    const slice = vi.fn((start: number, end: number) => new Blob(["é".repeat(end - start)]));
    const big = { size: 4 * 1024 * 1024 * 1024, slice } as unknown as Blob;
    const context = await buildAttachmentContext([{ file: big, name: "huge.log", type: "text/plain" }], readers);
    expect(slice).toHaveBeenCalledWith(0, (12_000 + 1) * 4);
    expect(context.text).toBe(`--- File: huge.log ---\n${"é".repeat(12_000)}${TRUNCATION_MARK}`);
  });

  it("keeps line breaks of a PDF's text and drops its other control characters", () => {
    expect(pdfText(["a\u0007b\tc\u0000", "d\r\ne\u007f"])).toBe("\n--- Página 1 ---\nabc\n\n--- Página 2 ---\nd\r\ne\n");
  });

  it("opens a PDF only with code evaluation off", async () => {
    const getDocument = vi.fn(() => ({ promise: Promise.reject(new Error("stop")), destroy: async () => {} }));
    await expect(pdfPagesWith({ getDocument } as never, new ArrayBuffer(4))).rejects.toThrow("stop");
    expect(getDocument).toHaveBeenCalledWith(expect.objectContaining({ isEvalSupported: false }));
  });
});

describe("fitWithin", () => {
  it.each([
    [4000, 3000, 1568, 1176],
    [1000, 800, 1000, 800],
    [3000, 4000, 1176, 1568],
    [20000, 2, 1568, 1],
    [1568, 1568, 1568, 1568],
  ])("%i × %i is sent as %i × %i", (w, h, ew, eh) => expect(fitWithin(w, h)).toEqual({ width: ew, height: eh }));
});
