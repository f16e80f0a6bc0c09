import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { frontendBytes } from "../../test/frontendFiles.mjs";
import { ImageViewer } from "../images/ImageViewer";
import { parseCsv } from "./csv";
import { docxPreviewHtml, FilePreviewBody, previewKind } from "./FilePreviewBody";

const fixture = (name: string) => frontendBytes(`src/chat/attachments/fixtures/${name}`) as Uint8Array<ArrayBuffer>;

describe("parseCsv", () => {
  it.each([
    ["a,b\n1,2", [["a", "b"], ["1", "2"]]],
    ['"x, y","say ""hi"""\r\nz,', [["x, y", 'say "hi"'], ["z", ""]]],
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
    await screen.findByText("An error occurred while previewing this file.", undefined, { timeout: 10_000 });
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

    save.mockRejectedValueOnce(new Error("write"));
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    await waitFor(() => expect(failed).toHaveBeenCalledTimes(1));

    rerender(<ImageViewer {...props} imageId="42" accessToken={null} clipped onDownloadError={failed} save={save} />);
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    expect(failed).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("button", { name: "Attached" }).getAttribute("aria-pressed")).toBe("true");
  });
});
