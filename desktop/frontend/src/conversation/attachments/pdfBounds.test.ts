// A PDF whose streams unpack to far more than the file: refused before pdf.js unpacks them, on the
// attachment line, within a bounded time.
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { zlibSync } from "fflate";
import { describe, expect, it } from "vitest";
import { frontendBytes } from "../../test/frontendFiles.mjs";
import { processorSeconds } from "../../test/processTime.mjs";
import { buildAttachmentContext, type DocumentReaders } from "./attachmentContext";
import { ArchiveTooLargeError, UnmeasuredStreamError } from "./attachmentLimits";
import { INFLATE_SLICE_BYTES } from "./archiveBounds";
import { MB, zerosPart } from "./fixtures/zipFixtures";
import { measurePdfStreams, PDF_LIMITS } from "./pdfBounds";
import { pdfPagesWith } from "./pdfPages";

const latin1 = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const joined = (...parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (out.set(p, at), at + p.length), 0);
  return out;
};
// `size` zeros as a zlib stream: the header of a deflate stream, the raw deflate data (no checksum, which
// readers do not need to unpack it).
const zlibZeros = (size: number) => joined(Uint8Array.of(0x78, 0x01), zerosPart("x", size).packed);

// A one-page PDF whose page contents are `data` under the stream dictionary's `entries` (its /Length
// aside), with `objects` after it and `trailer` entries.
function pdfOf(data: Uint8Array, entries: string, lengthEntry = `${data.length}`, objects = "", trailer = ""): Uint8Array<ArrayBuffer> {
  return joined(
    latin1("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"),
    latin1("2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"),
    latin1("3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >> endobj\n"),
    latin1(`4 0 obj << /Length ${lengthEntry} ${entries} >>\nstream\n`),
    data,
    latin1(`\nendstream\nendobj\n6 0 obj ${data.length} endobj\n${objects}trailer << /Root 1 0 R ${trailer}>>\n%%EOF\n`),
  ) as Uint8Array<ArrayBuffer>;
}

// The same under `filter`, its length written as `length` says.
const pdfWith = (data: Uint8Array, filter: string, length: "direct" | "named" = "direct") =>
  pdfOf(data, `/Filter ${filter}`, length === "direct" ? `${data.length}` : "6 0 R");

// What one push of a slice to the inflater may add past a limit before the count sees it.
const ONE_SLICE = INFLATE_SLICE_BYTES * 1032;

describe("measuring a PDF's streams", () => {
  it("lets the PDF fixture and a stream within the limits through", () => {
    expect(measurePdfStreams(frontendBytes("src/conversation/attachments/fixtures/two-pages.pdf") as Uint8Array)).toBeGreaterThanOrEqual(0);
    expect(measurePdfStreams(pdfWith(zlibZeros(1 * MB), "/FlateDecode"))).toBe(1 * MB);
  });

  it("measures a file of thousands of small streams in bounded time, each only to its own end", () => {
    const page = new Uint8Array(3000).map((_, i) => (i * 7919) % 251);
    const streams = (count: number) =>
      joined(
        latin1("%PDF-1.4\n"),
        ...Array.from({ length: count }, (_, n) => {
          const data = zlibSync(page);
          return joined(latin1(`${n + 10} 0 obj << /Length ${data.length} /Filter /FlateDecode >>\nstream\n`), data, latin1("\nendstream\nendobj\n"));
        }),
      );
    const [few, many] = [streams(300), streams(3000)];
    expect(measurePdfStreams(many)).toBe(3000 * 3000);
    // Judged on this process's own processor time against a tenth of the file, not on the clock, which a
    // loaded machine stretches: ten times the streams cost about ten times as much, and measuring each
    // stream to the file's end instead of its own would cost about a hundred.
    const cpuSeconds = (run: () => void) => {
      const start = processorSeconds();
      run();
      return processorSeconds() - start;
    };
    const ratio = cpuSeconds(() => measurePdfStreams(many)) / cpuSeconds(() => measurePdfStreams(few));
    expect(ratio).toBeLessThan(40);
  });

  it.each([
    ["a stream of 256 MB", pdfWith(zlibZeros(256 * MB), "/FlateDecode")],
    ["the same named as a one-filter list", pdfWith(zlibZeros(256 * MB), "[/FlateDecode]")],
    ["the same with its length in another object", pdfWith(zlibZeros(256 * MB), "/FlateDecode", "named")],
    [
      "the same with endstream inside its data",
      pdfWith(joined(zlibZeros(256 * MB).subarray(0, 100), latin1("endstream"), zlibZeros(256 * MB).subarray(100)), "/FlateDecode"),
    ],
    // What the stream's dictionary says is not what tells: pdf.js reads each of these as Flate.
    ["the same with its filter's name spelt with #xx escapes", pdfWith(zlibZeros(256 * MB), "/F#6CateDecode")],
    ["the same with its filter key spelt so", pdfOf(zlibZeros(256 * MB), "/F#69lter /FlateDecode")],
    ["the same with a comment before its filter", pdfWith(zlibZeros(256 * MB), "%x\n/FlateDecode")],
    ["the same with a long dictionary after its filter", pdfOf(zlibZeros(256 * MB), `/Filter /FlateDecode /Pad (${"A".repeat(5000)})`)],
    ["the same with a keyword in a string after its filter", pdfOf(zlibZeros(256 * MB), "/Filter /FlateDecode /Pad (9 0 obj)")],
    ["Flate behind Flate", pdfWith(zlibSync(zlibZeros(256 * MB)), "[/FlateDecode /FlateDecode]")],
  ])("refuses %s, unpacking no more than a slice past the limit", (_name, bytes) => {
    let refusal: unknown;
    try {
      measurePdfStreams(bytes);
    } catch (err) {
      refusal = err;
    }
    expect(refusal).toBeInstanceOf(ArchiveTooLargeError);
    expect((refusal as ArchiveTooLargeError).unpacked).toBeLessThanOrEqual(PDF_LIMITS.entryBytes + ONE_SLICE);
  });

  it.each([
    ["Flate behind another filter", "[/ASCIIHexDecode /FlateDecode]"],
    ["LZW", "/LZWDecode"],
  ])("refuses a stream packed with %s, which it cannot measure", (_name, filter) => {
    expect(() => measurePdfStreams(pdfWith(latin1("00"), filter))).toThrow(UnmeasuredStreamError);
  });

  it.each([
    ["a filter named by reference, which may lie in an object stream", pdfOf(latin1("00"), "/Filter %x\n7 0 R", "2", "7 0 obj [/AHx /Fl] endobj\n")],
    ["an encrypted file, whose streams show no zlib data", pdfOf(latin1("00"), "/Filter /FlateDecode", "2", "", "/Encrypt 8 0 R ")],
  ])("refuses %s", (_name, bytes) => {
    expect(() => measurePdfStreams(bytes)).toThrow(UnmeasuredStreamError);
  });

  it("says on the attachment line why such a file was not read, before pdf.js unpacks anything", async () => {
    const readers = { pdfPages: (bytes, enough) => pdfPagesWith(pdfjs, bytes, enough) } as DocumentReaders;
    const started = processorSeconds();
    const { text } = await buildAttachmentContext([{ name: "bomb.pdf", file: new Blob([pdfWith(zlibZeros(256 * MB), "/FlateDecode")]) }], readers);
    expect(text).toBe("[bomb.pdf] Not read: the file unpacks to more than attached documents are read up to (64 MB in one part, 512 MB in all).");
    // The process's own processor time, which a loaded machine does not stretch as it does the clock.
    expect(processorSeconds() - started).toBeLessThan(5);
  });
});
