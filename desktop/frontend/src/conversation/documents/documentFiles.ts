// What the document panel does with files: names that every file system takes, the export addresses
// of a document from an earlier conversation, its markdown text, and the workbook of its first table.
import { requireServiceBaseUrl } from "../../service/serviceUrl";

/** NFC, the characters / \ : * ? " < > | removed, white space collapsed and trimmed; the fallback when nothing is left. */
export function cleanDocumentFileName(title: string, fallback: string): string {
  const clean = title
    .normalize("NFC")
    .replace(/[/\\:*?"<>|]+/g, "")
    .replace(/\s+/g, " ")
    .trim();
  return clean || fallback;
}

export async function fetchDocumentUrls(id: string, token: string | null, signal?: AbortSignal): Promise<Record<string, string>> {
  const headers: Record<string, string> = { "ngrok-skip-browser-warning": "true" };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${requireServiceBaseUrl()}/api/documents/${encodeURIComponent(id)}`, { headers, signal });
  if (!response.ok) throw new Error(`Document fetch failed (${response.status})`);
  const body = (await response.json()) as { urls?: unknown } | null;
  const urls: Record<string, string> = {};
  if (body?.urls && typeof body.urls === "object" && !Array.isArray(body.urls)) {
    for (const [k, v] of Object.entries(body.urls)) if (typeof v === "string" && v) urls[k] = v;
  }
  return urls;
}

export const PREVIEW_ERROR_MARKDOWN = [
  "> **Error loading preview**",
  "> ",
  "> The file exists and can be downloaded, but the preview could not be loaded.",
].join("\n");

/**
 * The text of a restored document from its "md" address, without credentials. Anything but a success
 * (a failed answer, the network or an empty body) gives the quoted error, so the panel never waits for
 * ever; an abort gives nothing.
 */
export async function fetchDocumentMarkdown(url: string, signal?: AbortSignal): Promise<string | null> {
  try {
    const response = await fetch(url, { credentials: "omit", signal });
    if (!response.ok) return PREVIEW_ERROR_MARKDOWN;
    const text = await response.text();
    return text.trim() === "" ? PREVIEW_ERROR_MARKDOWN : text;
  } catch {
    return signal?.aborted ? null : PREVIEW_ERROR_MARKDOWN;
  }
}

/** The first table's cells, row by row, as the text the reader sees. */
export function tableRows(table: HTMLTableElement): string[][] {
  return Array.from(table.rows, (row) => Array.from(row.cells, (cell) => (cell.textContent ?? "").trim()));
}

/** An .xlsx workbook with one sheet holding the rows. */
export async function workbookBytes(rows: string[][], sheetName: string): Promise<Uint8Array> {
  const { default: ExcelJS } = await import("exceljs");
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet(sheetName);
  for (const cells of rows) sheet.addRow(cells);
  return new Uint8Array(await book.xlsx.writeBuffer());
}
