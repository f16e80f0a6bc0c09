// The Word and spreadsheet readers: a chunk of their own, loaded only when such a file is attached
// or previewed.
import mammoth from "mammoth";
import type { Worksheet } from "exceljs";

/** One field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break. */
export function csvField(text: string): string {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** The sheet's rows as cell texts, from its first row to its last, short rows padded to the widest. */
export function sheetRows(sheet: Worksheet): string[][] {
  const rows: string[][] = [];
  const width = sheet.columnCount;
  for (let r = 1; r <= sheet.rowCount; r++) {
    const row = sheet.getRow(r);
    const cells: string[] = [];
    for (let c = 1; c <= width; c++) cells.push(row.getCell(c).text ?? "");
    rows.push(cells);
  }
  return rows;
}

export async function firstSheet(bytes: ArrayBuffer): Promise<Worksheet> {
  const { default: ExcelJS } = await import("exceljs");
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes);
  const sheet = book.worksheets[0];
  if (!sheet) throw new Error("the workbook has no sheet");
  return sheet;
}

// The page's build of the reader takes `arrayBuffer`, the one tests run under Node `buffer`.
const docxInput = (bytes: ArrayBuffer) => ({ arrayBuffer: bytes, buffer: bytes }) as unknown as { arrayBuffer: ArrayBuffer };

export async function docxText(bytes: ArrayBuffer): Promise<string> {
  return (await mammoth.extractRawText(docxInput(bytes))).value;
}

export async function docxHtml(bytes: ArrayBuffer): Promise<string> {
  return (await mammoth.convertToHtml(docxInput(bytes))).value;
}

/** The first sheet of an .xlsx as CSV. Old binary .xls files have no reader here. */
export async function spreadsheetCsv(bytes: ArrayBuffer, extension: string): Promise<string> {
  if (extension === ".csv") return new TextDecoder().decode(bytes);
  if (extension !== ".xlsx") throw new Error(`no reader for ${extension} files`);
  return sheetRows(await firstSheet(bytes))
    .map((cells) => cells.map(csvField).join(","))
    .join("\n");
}
