// The side stage's view of one attached file: Word files as sanitised HTML, sheets as a table of
// plain-text cells, PDFs drawn page by page, text as text. Everything here is made from the user's
// own file, so nothing of it runs: HTML goes through the sanitiser, cells and text are never markup.
import { FileText } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { attachmentTexts } from "../../i18n/areas/attachments";
import { readBlobBytes, readBlobText } from "../../conversation/attachments/attachmentContext";
import { ArchiveTooLargeError, DocumentTooComplexError, UnmeasuredStreamError } from "../../conversation/attachments/attachmentLimits";
import { parseCsv } from "../../conversation/attachments/csv";
import { cutGrid, PREVIEW_PDF_PAGES, PREVIEW_ROWS, PREVIEW_TEXT_CHARS, type PreviewGrid } from "../../conversation/attachments/previewLimits";

export type PreviewKind = "pdf" | "docx" | "text" | "sheet" | "csv" | "none";

export function previewKind(name: string, type: string): PreviewKind {
  const lower = name.toLowerCase();
  if (type === "application/pdf" || lower.endsWith(".pdf")) return "pdf";
  if (lower.endsWith(".docx")) return "docx";
  if (/\.(txt|md|markdown|json|jsonl)$/.test(lower)) return "text";
  if (lower.endsWith(".xlsx")) return "sheet";
  if (lower.endsWith(".csv")) return "csv";
  return "none";
}

type Shown =
  | { kind: "working" }
  | { kind: "html"; html: string; cut: boolean }
  | { kind: "text"; text: string; cut: boolean }
  | { kind: "table"; rows: string[][]; cut: boolean }
  | { kind: "pdf"; pages: HTMLCanvasElement[]; cut: boolean }
  | { kind: "none" }
  | { kind: "error"; reason: FailureReason };

/** mammoth's HTML of a Word file, sanitised: no scripts, handlers or script addresses survive; and whether its body was cut. */
export async function docxPreview(bytes: ArrayBuffer): Promise<{ html: string; cut: boolean }> {
  const [{ docxHtmlCut }, { default: DOMPurify }] = await Promise.all([import("../../conversation/attachments/documentReaders"), import("dompurify")]);
  const { html, cut } = await docxHtmlCut(bytes);
  return { html: DOMPurify.sanitize(html, { USE_PROFILES: { html: true } }), cut };
}

export async function docxPreviewHtml(bytes: ArrayBuffer): Promise<string> {
  return (await docxPreview(bytes)).html;
}

async function sheetPreview(bytes: ArrayBuffer): Promise<PreviewGrid> {
  const { firstSheetCut, sheetRows } = await import("../../conversation/attachments/documentReaders");
  const { sheet, cut } = await firstSheetCut(bytes);
  const grid = sheetRows(sheet);
  return { ...grid, cut: grid.cut || cut };
}

type FailureReason = "unpacksTooLarge" | "tooComplex" | "unmeasured" | "failed";

function failureReason(err: unknown): FailureReason {
  if (err instanceof ArchiveTooLargeError) return "unpacksTooLarge";
  if (err instanceof UnmeasuredStreamError) return "unmeasured";
  return err instanceof DocumentTooComplexError ? "tooComplex" : "failed";
}

const REASON_TEXT = {
  unpacksTooLarge: "previewUnpacksTooLarge",
  tooComplex: "previewTooComplex",
  unmeasured: "previewUnmeasured",
  failed: "previewFailed",
} as const;

/** The first rows of a CSV: one more row is read than shown, to know whether there is more. */
function csvPreview(text: string): PreviewGrid {
  return cutGrid(parseCsv(text, PREVIEW_ROWS + 1));
}

function textPreview(text: string): { text: string; cut: boolean } {
  return { text: text.slice(0, PREVIEW_TEXT_CHARS), cut: text.length > PREVIEW_TEXT_CHARS };
}

/** The first pages drawn; the loading task is destroyed afterwards so its worker does not outlive the preview. */
async function pdfPreviewPages(bytes: ArrayBuffer): Promise<{ pages: HTMLCanvasElement[]; cut: boolean }> {
  const [{ pdfjs }, { measurePdfStreams }] = await Promise.all([
    import("../../conversation/attachments/pdfReader"),
    import("../../conversation/attachments/pdfBounds"),
  ]);
  measurePdfStreams(new Uint8Array(bytes));
  const task = pdfjs.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false });
  try {
    const pdf = await task.promise;
    const pages: HTMLCanvasElement[] = [];
    const last = Math.min(pdf.numPages, PREVIEW_PDF_PAGES);
    for (let n = 1; n <= last; n++) {
      const page = await pdf.getPage(n);
      const viewport = page.getViewport({ scale: 1.25 });
      const canvas = document.createElement("canvas");
      canvas.width = Math.ceil(viewport.width);
      canvas.height = Math.ceil(viewport.height);
      await page.render({ canvas, viewport }).promise;
      pages.push(canvas);
    }
    return { pages, cut: pdf.numPages > last };
  } finally {
    void task.destroy();
  }
}

async function load(file: Blob, name: string): Promise<Shown> {
  switch (previewKind(name, file.type)) {
    case "pdf":
      return { kind: "pdf", ...(await pdfPreviewPages(await readBlobBytes(file))) };
    case "docx":
      return { kind: "html", ...(await docxPreview(await readBlobBytes(file))) };
    case "text":
      return { kind: "text", ...textPreview(await readBlobText(file)) };
    case "sheet":
      return { kind: "table", ...(await sheetPreview(await readBlobBytes(file))) };
    case "csv":
      return { kind: "table", ...csvPreview(await readBlobText(file)) };
    default:
      return { kind: "none" };
  }
}

function PdfPages({ pages }: { pages: HTMLCanvasElement[] }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.replaceChildren(...pages);
  }, [pages]);
  return <div ref={box} className="file-preview-pdf" />;
}

export function FilePreviewBody({ file, name, locale }: { file: Blob; url?: string | null; name: string; locale: string }) {
  const t = attachmentTexts(locale);
  const [shown, setShown] = useState<Shown>({ kind: "working" });
  useEffect(() => {
    let live = true;
    setShown({ kind: "working" });
    load(file, name).then(
      (next) => live && setShown(next),
      (err) => live && setShown({ kind: "error", reason: failureReason(err) }),
    );
    return () => {
      live = false;
    };
  }, [file, name]);
  switch (shown.kind) {
    case "working":
      return <p className="file-preview-note">{t.processingDocument}</p>;
    case "error":
      return <p className="file-preview-note">{t[REASON_TEXT[shown.reason]]}</p>;
    case "none":
      return (
        <p className="file-preview-note">
          <FileText size={20} aria-hidden="true" /> {t.previewUnavailable}
        </p>
      );
    case "text":
      return (
        <>
          <pre className="file-preview-box file-preview-text">{shown.text}</pre>
          {shown.cut && <p className="file-preview-note">{t.previewCut}</p>}
        </>
      );
    case "html":
      return (
        <>
          <div className="file-preview-box file-preview-html" data-testid="file-preview-html" dangerouslySetInnerHTML={{ __html: shown.html }} />
          {shown.cut && <p className="file-preview-note">{t.previewCut}</p>}
        </>
      );
    case "pdf":
      return (
        <>
          <PdfPages pages={shown.pages} />
          {shown.cut && <p className="file-preview-note">{t.previewCut}</p>}
        </>
      );
    case "table":
      return (
        <div className="file-preview-box">
          <table className="file-preview-table">
            <tbody>
              {shown.rows.map((cells, r) => (
                <tr key={r}>
                  {cells.map((cell, c) => (
                    <td key={c}>{cell}</td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
          {shown.cut && <p className="file-preview-note">{t.previewCut}</p>}
        </div>
      );
  }
}
