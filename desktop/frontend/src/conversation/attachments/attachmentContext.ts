// Files attached in the composer, read into text for the model on this computer. Every kind has its
// own reader; a file that cannot be read becomes a line saying so, never a failure of the whole list.
// The readers of Word, spreadsheet and PDF files are large, so they load only when such a file comes.
import type { ChatImage } from "../../service/chatTypes";
import {
  ArchiveTooLargeError,
  DocumentTooComplexError,
  FILE_TEXT_LIMIT,
  TOTAL_TEXT_LIMIT,
  UnmeasuredStreamError,
  type ArchiveLimits,
} from "./attachmentLimits";
import { downscaleImage } from "./downscaleImage";

export const TRUNCATION_MARK = "\n… [truncated]";
/**
 * The largest file read into a turn: Word, spreadsheet, PDF and picture files are read whole to be
 * decoded, so a larger one is refused before any of it is read. Text files are read only as far as
 * their limit, whatever their size.
 */
export const ATTACHMENT_READ_LIMIT_BYTES = 50 * 1024 * 1024;
// A character is at most four bytes of UTF-8: this much of a text file holds more than its limit.
const TEXT_READ_BYTES = (FILE_TEXT_LIMIT + 1) * 4;

/** What the file picker offers for attachments. */
export const ATTACHMENT_ACCEPT = "image/*,.pdf,.doc,.docx,.txt,.json,.csv,.xlsx";

const IMAGE_EXTENSIONS = new Set([".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".heic", ".heif"]);
const TEXT_TYPES = new Set(["application/json", "application/xml", "application/javascript", "application/typescript"]);
const TEXT_EXTENSIONS = new Set(
  (
    ".txt .md .markdown .json .jsonl .csv .tsv .xml .html .htm .css .scss .sass .less .js .mjs .cjs .jsx .tsx .ts .vue " +
    ".svelte .py .rb .go .rs .java .c .h .cpp .hpp .cs .kt .sql .sh .bash .zsh .yaml .yml .toml .ini .cfg .env .gitignore .dockerfile"
  ).split(" "),
);

/** One file as the readers see it: a pending attachment or a plain picked file. */
export interface AttachmentSource {
  name?: string;
  type?: string;
  file?: Blob | null;
  isImage?: boolean;
}

export interface AttachmentContext {
  text: string;
  images: ChatImage[];
}

/** From the last "." in lower case; a name whose only "." leads it (".env") has none. */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot).toLowerCase() : "";
}

export function isImageFile(name: string, type: string): boolean {
  return type.startsWith("image/") || IMAGE_EXTENSIONS.has(fileExtension(name));
}

export function isTextFile(name: string, type: string): boolean {
  return type.startsWith("text/") || TEXT_TYPES.has(type) || TEXT_EXTENSIONS.has(fileExtension(name));
}

/** The first `limit` characters, then a line break and the truncation mark; shorter text as it is. */
export function cutText(text: string, limit: number): string {
  return text.length > limit ? text.slice(0, limit) + TRUNCATION_MARK : text;
}

function fileSection(name: string, text: string): string {
  return `--- File: ${name} ---\n${cutText(text, FILE_TEXT_LIMIT)}`;
}

export function readBlobText(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = () => reject(reader.error ?? new Error("could not read the file"));
    reader.onload = () => resolve(String(reader.result ?? ""));
    reader.readAsText(blob);
  });
}

export function readBlobBytes(blob: Blob): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = () => reject(reader.error ?? new Error("could not read the file"));
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.readAsArrayBuffer(blob);
  });
}

/** The readers of the larger kinds; tests give their own, the page loads the real ones on demand. */
export interface DocumentReaders {
  docxText(bytes: ArrayBuffer): Promise<string>;
  spreadsheetCsv(bytes: ArrayBuffer, extension: string): Promise<string>;
  /** Pages until `enough` says those read will do (all of them without it). */
  pdfPages(bytes: ArrayBuffer, enough?: (pages: string[]) => boolean): Promise<string[]>;
  downscale: typeof downscaleImage;
}

const lazyReaders: DocumentReaders = {
  docxText: async (bytes) => (await import("./documentReaders")).docxText(bytes),
  spreadsheetCsv: async (bytes, extension) => (await import("./documentReaders")).spreadsheetCsv(bytes, extension),
  pdfPages: async (bytes, enough) => (await import("./pdfReader")).pdfPages(bytes, enough),
  downscale: downscaleImage,
};

// Control characters other than line feed and carriage return.
const PDF_CONTROL = /[\u0000-\u0009\u000B\u000C\u000E-\u001F\u007F]/g;

/** A PDF's pages as the model reads them: each page under its own heading. */
export function pdfText(pages: string[]): string {
  return pages
    .map((page, i) => `\n--- Página ${i + 1} ---\n${page}\n`)
    .join("")
    .replace(PDF_CONTROL, "");
}

const mb = (n: number) => Math.round((n / (1024 * 1024)) * 10) / 10;

function tooLargeLine(name: string, bytes: number): string {
  return `[${name}] Not read: the file is ${mb(bytes)} MB, and attached files are read up to ${mb(ATTACHMENT_READ_LIMIT_BYTES)} MB.`;
}

function unpacksTooLargeLine(name: string, limits: ArchiveLimits): string {
  return `[${name}] Not read: the file unpacks to more than attached documents are read up to (${mb(limits.entryBytes)} MB in one part, ${mb(limits.totalBytes)} MB in all).`;
}

function tooComplexLine(name: string, budget: number): string {
  return `[${name}] Not read: a part of the file holds more than the ${budget} elements attached documents are read up to, and cannot be cut.`;
}

// Why an archive was not read, for the line that stands for it; null for any other failure.
function refusalLine(name: string, err: unknown): string | null {
  if (err instanceof ArchiveTooLargeError) return unpacksTooLargeLine(name, err.limits);
  if (err instanceof DocumentTooComplexError) return tooComplexLine(name, err.budget);
  if (err instanceof UnmeasuredStreamError) return `[${name}] Not read: a stream of the file is packed in a way that cannot be measured before it is read.`;
  return null;
}

async function readOne(entry: AttachmentSource, readers: DocumentReaders, images: ChatImage[]): Promise<string> {
  const file = entry.file;
  if (!file) return "";
  const name = entry.name || (file as Partial<File>).name || "attachment";
  const type = entry.type ?? file.type ?? "";
  const ext = fileExtension(name);
  if (isTextFile(name, type) && !entry.isImage && !isImageFile(name, type)) {
    try {
      return fileSection(name, await readBlobText(file.slice(0, TEXT_READ_BYTES)));
    } catch {
      return `[${name}] The user attached a file, but it could not be read as text in this context.`;
    }
  }
  if (file.size > ATTACHMENT_READ_LIMIT_BYTES) return tooLargeLine(name, file.size);
  if (entry.isImage || isImageFile(name, type)) {
    try {
      const image = await readers.downscale(file, name);
      images.push({ filename: image.filename, mime_type: image.mime_type, data_base64: image.data_base64 });
      return `[Image attached: ${name}] (${image.width}×${image.height}, vision input)`;
    } catch {
      return `[Image: ${name}] could not be encoded.`;
    }
  }
  if (ext === ".docx") {
    try {
      return fileSection(name, await readers.docxText(await readBlobBytes(file)));
    } catch (err) {
      return refusalLine(name, err) ?? `[${name}] Could not read DOCX file.`;
    }
  }
  if (ext === ".xlsx" || ext === ".xls" || ext === ".csv") {
    try {
      return fileSection(name, await readers.spreadsheetCsv(await readBlobBytes(file), ext));
    } catch (err) {
      return refusalLine(name, err) ?? `[${name}] Could not read spreadsheet file.`;
    }
  }
  if (ext === ".pdf" || type === "application/pdf") {
    try {
      // Pages past the limit would be cut away: reading stops once the text is longer than that.
      const pages = await readers.pdfPages(await readBlobBytes(file), (read) => pdfText(read).length > FILE_TEXT_LIMIT);
      return cutText(pdfText(pages), FILE_TEXT_LIMIT);
    } catch (err) {
      console.warn("[attachments] PDF", err);
      return refusalLine(name, err) ?? `[${name}] Could not read PDF file.`;
    }
  }
  return `[Attached: ${name} (${type || "unknown type"})] Binary or non-text attachment; file contents are not included.`;
}

/** The attachments' text for the model and their pictures, in the order given. */
export async function buildAttachmentContext(attachments: readonly AttachmentSource[], readers: DocumentReaders = lazyReaders): Promise<AttachmentContext> {
  const parts: string[] = [];
  const images: ChatImage[] = [];
  for (const entry of attachments) {
    const part = await readOne(entry, readers, images);
    if (part) parts.push(part);
  }
  return { text: cutText(parts.join("\n\n"), TOTAL_TEXT_LIMIT), images };
}
