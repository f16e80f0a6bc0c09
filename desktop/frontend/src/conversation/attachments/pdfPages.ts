// A PDF's text page by page, through whichever build of pdf.js the caller loaded.
import type * as PdfJs from "pdfjs-dist";
import { measurePdfStreams } from "./pdfBounds";

type PdfLib = Pick<typeof PdfJs, "getDocument">;

/**
 * Each page's text items joined with single spaces, page after page until `enough` says the pages read
 * so far will do: a reader that keeps only so much need not read a long file to its end. Fonts never
 * compile code from the file. A file whose streams unpack past the limits is refused before pdf.js sees it.
 */
export async function pdfPagesWith(lib: PdfLib, bytes: ArrayBuffer, enough: (pages: string[]) => boolean = () => false): Promise<string[]> {
  measurePdfStreams(new Uint8Array(bytes));
  const task = lib.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false });
  try {
    const pdf = await task.promise;
    const pages: string[] = [];
    for (let n = 1; n <= pdf.numPages && !enough(pages); n++) {
      const page = await pdf.getPage(n);
      const content = await page.getTextContent();
      pages.push(content.items.map((item) => ("str" in item ? item.str : "")).join(" "));
      page.cleanup();
    }
    return pages;
  } finally {
    await task.destroy();
  }
}
