import ExcelJS from "exceljs";
import { unzipSync } from "fflate";
import mammoth from "mammoth";
import { afterEach, describe, expect, it, vi } from "vitest";
import { frontendBytes } from "../../test/frontendFiles.mjs";
import { INFLATE_SLICE_BYTES, measureArchive } from "./archiveBounds";
import { ARCHIVE_LIMITS, ArchiveTooLargeError, type ArchiveLimits } from "./attachmentLimits";
import { docxHtml, docxText, firstSheet } from "./documentReaders";
import { deflatedPart, MB, storedPart, zerosPart, zipOf } from "./fixtures/zipFixtures";

const fixture = (name: string) => frontendBytes(`src/conversation/attachments/fixtures/${name}`) as Uint8Array<ArrayBuffer>;
const withBefore = (bytes: Uint8Array, before: number) => {
  const out = new Uint8Array(before + bytes.length);
  out.set(bytes, before);
  return out;
};
const small: ArchiveLimits = { entryBytes: 1 * MB, totalBytes: 2 * MB };
// What one push of a slice to the inflater may add past a limit before the count sees it.
const ONE_SLICE = INFLATE_SLICE_BYTES * 1032;
// A Word file holding 256 MB of zeros in under 2 MB, its size declared or hidden.
const bomb = (declared: number) => zipOf([deflatedPart("[Content_Types].xml", "<Types/>"), zerosPart("word/document.xml", 256 * MB, declared)]);

function refusal(run: () => unknown): ArchiveTooLargeError {
  try {
    run();
  } catch (err) {
    if (err instanceof ArchiveTooLargeError) return err;
    throw err;
  }
  throw new Error("the archive was not refused");
}

describe("measureArchive", () => {
  it.each([
    ["the Word fixture", fixture("plan.docx")],
    ["the spreadsheet fixture", fixture("prices.xlsx")],
  ])("lets %s through, with or without bytes before it", (_, bytes) => {
    const unpacked = Object.values(unzipSync(bytes)).reduce((sum, part) => sum + part.length, 0);
    expect(measureArchive(bytes)).toBe(unpacked);
    expect(measureArchive(withBefore(bytes, 100))).toBe(unpacked);
  });

  it.each([
    ["a part of exactly one part's limit", [zerosPart("a.xml", 1 * MB)], 1 * MB],
    ["parts of exactly the total", [zerosPart("a.xml", 1 * MB), storedPart("b.png", 1 * MB)], 2 * MB],
    ["a part that declares less than it holds but stays within", [zerosPart("a.xml", 1 * MB, 10)], 1 * MB],
    ["a part whose 64-bit field declares its size", [{ ...zerosPart("a.xml", 1000), zip64: true }], 1000],
  ])("lets %s through", (_, parts, unpacked) => {
    expect(measureArchive(zipOf(parts), small)).toBe(unpacked);
  });

  it.each([
    ["a part that declares 256 MB", bomb(256 * MB), ARCHIVE_LIMITS, 0],
    ["a part that declares 256 MB in its 64-bit field", zipOf([{ ...zerosPart("word/document.xml", 1000, 256 * MB), zip64: true }]), ARCHIVE_LIMITS, 0],
    [
      "parts that declare more than the total together",
      zipOf([1, 2, 3, 4].map((n) => zerosPart(`xl/worksheets/sheet${n}.xml`, 10, 30 * MB))),
      ARCHIVE_LIMITS,
      0,
    ],
    ["a part of 256 MB that declares 1 KB", bomb(1024), ARCHIVE_LIMITS, ARCHIVE_LIMITS.entryBytes + ONE_SLICE],
    ["the same after bytes put before it", withBefore(bomb(1024), 100), ARCHIVE_LIMITS, ARCHIVE_LIMITS.entryBytes + ONE_SLICE],
    ["a part of 16 MB that declares 1 KB, under a 1 MB limit", zipOf([zerosPart("a.xml", 16 * MB, 1024)]), small, 1 * MB + ONE_SLICE],
    ["a stored part past the limit that declares 10 bytes", zipOf([storedPart("a.png", 1 * MB + 1, 10)]), small, 1 * MB + 1],
    [
      "parts each within the limit that together unpack past the total",
      zipOf([1, 2, 3].map((n) => zerosPart(`${n}.xml`, 0.9 * MB, 10))),
      small,
      2 * MB + ONE_SLICE,
    ],
  ])("refuses %s, unpacking no more than a slice past the limit", (_, bytes, limits, most) => {
    const err = refusal(() => measureArchive(bytes, limits));
    expect(err.limits).toBe(limits);
    expect(err.unpacked).toBeLessThanOrEqual(most);
  });

  it.each([
    ["bytes that are no archive", new TextEncoder().encode("not a zip")],
    ["a part packed another way", zipOf([{ ...deflatedPart("a.xml", "x"), method: 12 as 8 }])],
    ["a deflate stream cut short", zipOf([{ ...zerosPart("a.xml", 1 * MB), packed: zerosPart("a.xml", 1 * MB).packed.subarray(0, 100) }])],
  ])("fails on %s as on any unreadable file", (_, bytes) => {
    expect(() => measureArchive(bytes)).toThrow();
    expect(() => measureArchive(bytes)).not.toThrow(ArchiveTooLargeError);
  });
});

describe("the Word and spreadsheet readers", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["docxText", (bytes: ArrayBuffer) => docxText(bytes)],
    ["docxHtml", (bytes: ArrayBuffer) => docxHtml(bytes)],
    ["firstSheet", (bytes: ArrayBuffer) => firstSheet(bytes)],
  ])("%s refuses a file that unpacks past the limit before its reader sees it", async (_, reader) => {
    const spies = [
      vi.spyOn(mammoth, "extractRawText"),
      vi.spyOn(mammoth, "convertToHtml"),
      vi.spyOn(Object.getPrototypeOf(new ExcelJS.Workbook().xlsx) as { load: () => unknown }, "load"),
    ];
    for (const declared of [256 * MB, 1024]) await expect(reader(bomb(declared).buffer)).rejects.toBeInstanceOf(ArchiveTooLargeError);
    for (const spy of spies) expect(spy).not.toHaveBeenCalled();
  });

  it("reads within limits given to it, refusing what passes them", async () => {
    const plan = fixture("plan.docx").buffer;
    expect(await docxText(plan)).toContain("Tower plan");
    await expect(docxText(plan, { entryBytes: 100, totalBytes: 1 * MB })).rejects.toBeInstanceOf(ArchiveTooLargeError);
  });
});
