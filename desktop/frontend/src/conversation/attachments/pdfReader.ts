// pdf.js for the page: its worker is bundled with the program and always set, so nothing is
// fetched from elsewhere. The build for older engines, as the web views it runs in lag behind the
// newest JavaScript the modern build expects.
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import workerUrl from "pdfjs-dist/legacy/build/pdf.worker.min.mjs?url";
import { pdfPagesWith } from "./pdfPages";

pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;

export const pdfPages = (bytes: ArrayBuffer, enough?: (pages: string[]) => boolean): Promise<string[]> => pdfPagesWith(pdfjs, bytes, enough);

/** The library itself, for the preview's own rendering paths. */
export { pdfjs };
