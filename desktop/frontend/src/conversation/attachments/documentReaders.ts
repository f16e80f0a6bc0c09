// The Word and spreadsheet readers: a chunk of their own, loaded only when such a file is attached
// or previewed.
import mammoth from "mammoth";
import type { Worksheet } from "exceljs";
import { boundedArchive } from "./partBounds";
import { TRUNCATION_MARK } from "./attachmentContext";
import { ARCHIVE_LIMITS, FILE_TEXT_LIMIT, type ArchiveLimits } from "./attachmentLimits";
import { PREVIEW_COLUMNS, PREVIEW_ROWS, type PreviewGrid } from "./previewLimits";

/** One field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break. */
export function csvField(text: string): string {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/**
 * The sheet's rows as cell texts, from its first row up to the limits, short rows padded to the widest.
 * Only the cells the file holds are visited: a sheet with one cell in A1 and one far away in ZZ20000 is
 * two cells of work, not forty million.
 */
export function sheetRows(sheet: Worksheet, maxRows = PREVIEW_ROWS, maxColumns = PREVIEW_COLUMNS): PreviewGrid {
  const held = new Map<number, Map<number, string>>();
  let cut = false;
  let height = 0;
  let width = 0;
  sheet.eachRow((row, r) => {
    if (r > maxRows) {
      cut = true;
      return;
    }
    row.eachCell((cell, c) => {
      if (c > maxColumns) {
        cut = true;
        return;
      }
      let cells = held.get(r);
      if (!cells) held.set(r, (cells = new Map()));
      cells.set(c, cell.text ?? "");
      height = Math.max(height, r);
      width = Math.max(width, c);
    });
  });
  const rows = Array.from({ length: height }, (_, r) => Array.from({ length: width }, (_, c) => held.get(r + 1)?.get(c + 1) ?? ""));
  return { rows, cut };
}

/**
 * The sheet as CSV, every row padded to the widest, written only until it is longer than `maxChars`: the
 * reader keeps no more than that, and a sparse sheet of many empty rows would otherwise be written whole.
 */
export function sheetCsv(sheet: Worksheet, maxChars: number): string {
  const width = Math.max(sheet.columnCount, 1);
  const emptyLine = ",".repeat(width - 1);
  let out = "";
  let lines = 0;
  const full = () => out.length > maxChars;
  const add = (line: string) => {
    out += lines++ === 0 ? line : `\n${line}`;
  };
  sheet.eachRow((row, r) => {
    while (lines < r - 1 && !full()) add(emptyLine);
    if (full()) return;
    const cells: string[] = new Array(width).fill("");
    row.eachCell((cell, c) => {
      cells[c - 1] = csvField(cell.text ?? "");
    });
    add(cells.join(","));
  });
  return out;
}

// The archive as a reader may be given it: refused when it unpacks past `limits`, its parts cut to
// the element budget (`cut` then set), refused when they cannot be.
const readable = (bytes: ArrayBuffer, limits: ArchiveLimits) => boundedArchive(new Uint8Array(bytes), limits);

/** The workbook's first sheet, and whether its rows were cut to the element budget. */
export async function firstSheetCut(bytes: ArrayBuffer, limits: ArchiveLimits = ARCHIVE_LIMITS): Promise<{ sheet: Worksheet; cut: boolean }> {
  const { bytes: zip, cut } = readable(bytes, limits);
  const { default: ExcelJS } = await import("exceljs");
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(zip.buffer.slice(zip.byteOffset, zip.byteOffset + zip.byteLength) as ArrayBuffer);
  const sheet = book.worksheets[0];
  if (!sheet) throw new Error("the workbook has no sheet");
  return { sheet, cut };
}

/** The workbook's first sheet; an archive that unpacks past `limits` is refused before the reader loads. */
export async function firstSheet(bytes: ArrayBuffer, limits: ArchiveLimits = ARCHIVE_LIMITS): Promise<Worksheet> {
  return (await firstSheetCut(bytes, limits)).sheet;
}

// The page's build of the reader takes `arrayBuffer`, the one tests run under Node `buffer`.
const docxInput = (zip: Uint8Array) => {
  const bytes = zip.buffer.slice(zip.byteOffset, zip.byteOffset + zip.byteLength) as ArrayBuffer;
  return { arrayBuffer: bytes, buffer: bytes } as unknown as { arrayBuffer: ArrayBuffer };
};

/** Refuses, before the reader runs, an archive that unpacks past `limits`; likewise docxHtml. */
// A document read only as far as the element budget, marked as cut.
export async function docxText(bytes: ArrayBuffer, limits: ArchiveLimits = ARCHIVE_LIMITS): Promise<string> {
  const { bytes: zip, cut } = readable(bytes, limits);
  const text = (await mammoth.extractRawText(docxInput(zip))).value;
  return cut ? text + TRUNCATION_MARK : text;
}

/** The document as HTML, and whether its body was cut to the element budget. */
export async function docxHtmlCut(bytes: ArrayBuffer, limits: ArchiveLimits = ARCHIVE_LIMITS): Promise<{ html: string; cut: boolean }> {
  const { bytes: zip, cut } = readable(bytes, limits);
  return { html: (await mammoth.convertToHtml(docxInput(zip))).value, cut };
}

export async function docxHtml(bytes: ArrayBuffer, limits: ArchiveLimits = ARCHIVE_LIMITS): Promise<string> {
  return (await docxHtmlCut(bytes, limits)).html;
}

/** The first sheet of an .xlsx as CSV. Old binary .xls files have no reader here. */
export async function spreadsheetCsv(bytes: ArrayBuffer, extension: string, maxChars = FILE_TEXT_LIMIT): Promise<string> {
  if (extension === ".csv") return new TextDecoder().decode(bytes);
  if (extension !== ".xlsx") throw new Error(`no reader for ${extension} files`);
  const { sheet, cut } = await firstSheetCut(bytes);
  const csv = sheetCsv(sheet, maxChars);
  return cut ? csv + TRUNCATION_MARK : csv;
}
