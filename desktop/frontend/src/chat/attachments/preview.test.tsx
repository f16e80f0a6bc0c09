import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { frontendBytes } from "../../test/frontendFiles.mjs";
import { ImageViewer } from "../images/ImageViewer";
import { parseCsv } from "../../conversation/attachments/csv";
import { FILE_TEXT_LIMIT } from "../../conversation/attachments/attachmentLimits";
import { firstSheet, sheetRows, spreadsheetCsv } from "../../conversation/attachments/documentReaders";
import { deflatedPart, MB, zerosPart, zipOf } from "../../conversation/attachments/fixtures/zipFixtures";
import { docxPreviewHtml, FilePreviewBody, previewKind } from "./FilePreviewBody";
import { MODULE_LOAD_WAIT_MS } from "../../test/waits";

const fixture = (name: string) => frontendBytes(`src/conversation/attachments/fixtures/${name}`) as Uint8Array<ArrayBuffer>;

describe("parseCsv", () => {
  it.each([
    [
      "a,b\n1,2",
      [
        ["a", "b"],
        ["1", "2"],
      ],
    ],
    [
      '"x, y","say ""hi"""\r\nz,',
      [
        ["x, y", 'say "hi"'],
        ["z", ""],
      ],
    ],
    ['"two\nlines",end\r', [["two\nlines", "end"]]],
    ["", []],
  ])("%j reads as %j", (text, rows) => expect(parseCsv(text)).toEqual(rows));
});

describe("file previews", () => {
  it.each([
    ["a.PDF", "", "pdf"],
    ["x", "application/pdf", "pdf"],
    ["w.docx", "", "docx"],
    ["n.jsonl", "", "text"],
    ["s.xlsx", "", "sheet"],
    ["c.csv", "", "csv"],
    ["old.xls", "", "none"],
  ])("%s (%j) previews as %s", (name, type, kind) => expect(previewKind(name, type)).toBe(kind));

  it("shows a Word file without its javascript: link", async () => {
    const html = await docxPreviewHtml(fixture("plan.docx").buffer);
    expect(html).toContain("Tower plan");
    expect(html).toContain("notes");
    expect(html).not.toContain("javascript:");
  });

  it("shows sheet cells and text as text, never as markup", async () => {
    const { container, unmount } = render(<FilePreviewBody file={new Blob(['<b>bold</b>,"<img src=x onerror=alert(1)>"'])} name="t.csv" locale="en" />);
    expect(screen.getByText("Processing document...")).toBeTruthy();
    await waitFor(() => expect(container.querySelectorAll("td")).toHaveLength(2));
    expect(container.querySelector("b, img")).toBeNull();
    expect(container.querySelector("td")?.textContent).toBe("<b>bold</b>");
    unmount();

    const text = render(<FilePreviewBody file={new Blob(["<script>x</script> & more"])} name="n.md" locale="es" />);
    await waitFor(() => expect(text.container.querySelector("pre")?.textContent).toBe("<script>x</script> & more"));
    expect(text.container.querySelector("script")).toBeNull();
    text.unmount();

    render(<FilePreviewBody file={new Blob(["x"])} name="blob.bin" locale="es" />);
    await screen.findByText("Vista previa no disponible");
  });

  it("says so when a file cannot be converted", async () => {
    render(<FilePreviewBody file={new Blob(["not a zip"])} name="broken.docx" locale="en" />);
    await screen.findByText("An error occurred while previewing this file.", undefined, { timeout: MODULE_LOAD_WAIT_MS });
  });
});

/** An .xlsx holding only the given cells, as a spreadsheet program would write it. */
async function workbook(cells: Record<string, string>): Promise<ArrayBuffer> {
  const { default: ExcelJS } = await import("exceljs");
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet("S");
  for (const [at, value] of Object.entries(cells)) sheet.getCell(at).value = value;
  const bytes = new Uint8Array(await book.xlsx.writeBuffer());
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
}

describe("large and sparse files", () => {
  it.each([
    ["bomb.docx", "word/document.xml", "en", "This file unpacks to too much data to be read here: its contents are neither shown nor sent."],
    [
      "bomb.xlsx",
      "xl/worksheets/sheet1.xml",
      "es",
      "Este archivo se descomprime en demasiados datos para leerlo aquí: su contenido no se muestra ni se envía.",
    ],
  ])("says in the user's language that %s, unpacking to 256 MB, is not read", async (name, part, locale, text) => {
    const bomb = zipOf([deflatedPart("[Content_Types].xml", "<Types/>"), zerosPart(part, 256 * MB)]);
    render(<FilePreviewBody file={new Blob([bomb])} name={name} locale={locale} />);
    await screen.findByText(text, undefined, { timeout: MODULE_LOAD_WAIT_MS });
  });

  // Two far-apart cells once made the readers walk every empty cell between them and froze the page.
  it("reads a sheet with cells in A1 and ZZ20000 by its real cells, for the preview and for the model", async () => {
    const bytes = await workbook({ A1: "first", ZZ20000: "far" });
    expect(sheetRows(await firstSheet(bytes))).toEqual({ rows: [["first"]], cut: true });
    const csv = await spreadsheetCsv(bytes, ".xlsx");
    expect(csv.startsWith(`first${",".repeat(701)}\n${",".repeat(701)}\n`)).toBe(true);
    expect(csv.length).toBeGreaterThan(FILE_TEXT_LIMIT);
    expect(csv.length).toBeLessThan(FILE_TEXT_LIMIT + 704);

    const { container } = render(<FilePreviewBody file={new Blob([bytes])} name="far.xlsx" locale="en" />);
    await screen.findByText("Only the beginning of this file is shown here.", undefined, { timeout: MODULE_LOAD_WAIT_MS });
    expect(Array.from(container.querySelectorAll("td"), (td) => td.textContent)).toEqual(["first"]);
  });

  it("pads a sheet's gaps and leaves a sheet inside the limits whole", async () => {
    const bytes = await workbook({ A1: "a", C3: "c" });
    expect(sheetRows(await firstSheet(bytes))).toEqual({
      rows: [
        ["a", "", ""],
        ["", "", ""],
        ["", "", "c"],
      ],
      cut: false,
    });
    expect(await spreadsheetCsv(bytes, ".xlsx")).toBe("a,,\n,,\n,,c");
  });

  const csvRows = (rows: number, columns: number) =>
    Array.from({ length: rows }, (_, r) => Array.from({ length: columns }, (_, c) => `${r}.${c}`).join(",")).join("\n");
  it.each([
    ["a CSV of 500 rows and 50 columns", "t.csv", csvRows(500, 50), 500, 50, false],
    ["a CSV of 501 rows", "t.csv", csvRows(501, 2), 500, 2, true],
    ["a CSV of 51 columns", "t.csv", csvRows(2, 51), 2, 50, true],
  ])("%s shows at most 500 rows of 50 cells", async (_case, name, text, rows, columns, cut) => {
    const { container } = render(<FilePreviewBody file={new Blob([text])} name={name} locale="en" />);
    await waitFor(() => expect(container.querySelectorAll("tr")).toHaveLength(rows), { timeout: MODULE_LOAD_WAIT_MS });
    expect(container.querySelector("tr")?.children).toHaveLength(columns);
    expect(screen.queryByText("Only the beginning of this file is shown here.") !== null).toBe(cut);
  });

  it.each([
    [200_000, false],
    [200_001, true],
  ])("a text file of %i characters is shown up to 200,000 of them (cut: %s)", async (length, cut) => {
    const { container } = render(<FilePreviewBody file={new Blob(["x".repeat(length)])} name="long.txt" locale="en" />);
    await waitFor(() => expect(container.querySelector("pre")?.textContent?.length).toBe(200_000), { timeout: MODULE_LOAD_WAIT_MS });
    expect(screen.queryByText("Only the beginning of this file is shown here.") !== null).toBe(cut);
  });
});

describe("ImageViewer", () => {
  const props = { imageUrl: "blob:x", locale: "en", onClose: () => {}, onToggleClip: () => {} };

  it("saves under the image's own name, and any failure or missing token reports the download failure", async () => {
    const save = vi.fn(async () => true);
    const failed = vi.fn();
    const { rerender } = render(<ImageViewer {...props} imageId="42" accessToken="tok" clipped={false} onDownloadError={failed} save={save} />);
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    await waitFor(() => expect(save).toHaveBeenCalledWith({ accessToken: "tok", imageId: "42", filename: "norwenthal-42.png" }));
    expect(failed).not.toHaveBeenCalled();
    // The button stays disabled until the save has ended: a click before that is not a second save.
    await waitFor(() => expect(screen.getByRole("button", { name: "Download" })).toBeEnabled());

    save.mockRejectedValueOnce(new Error("write"));
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    await waitFor(() => expect(failed).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(screen.getByRole("button", { name: "Download" })).toBeEnabled());

    rerender(<ImageViewer {...props} imageId="42" accessToken={null} clipped onDownloadError={failed} save={save} />);
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    expect(failed).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("button", { name: "Attached" }).getAttribute("aria-pressed")).toBe("true");
  });
});
