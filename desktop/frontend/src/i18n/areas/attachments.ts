// Attachments, generated images, documents and the side stage: the texts the shared string tables
// have no key for. English and Spanish side by side.
import type { LocaleCode } from "../types";

export interface AttachmentTexts {
  /** A send whose files could not be read again: nothing went out, the files stay. */
  attachmentsUnreadable: string;
  download: string;
  attachToChat: string;
  attached: string;
  clearViewport: string;
  image: string;
  readingFile: string;
  previewUnavailable: string;
  processingDocument: string;
  previewFailed: string;
  /** A Word file or sheet refused unread: its parts unpack to more than the page reads. */
  previewUnpacksTooLarge: string;
  /** A Word file or sheet refused unread: a part of it holds more elements than the page parses. */
  previewTooComplex: string;
  /** A PDF refused unread: a stream of it is packed in a way that cannot be measured first. */
  previewUnmeasured: string;
  /** A preview that shows only the first rows, columns, pages or characters of the file. */
  previewCut: string;
  stageLabel: string;
  document: string;
  closeDocument: string;
  preparingDocument: string;
  exportGenerating: string;
  exportNotAvailable: string;
  sheetName: string;
  documentFallbackName: string;
  noTables: string;
}

export const ATTACHMENT_TEXTS: Readonly<Record<LocaleCode, AttachmentTexts>> = {
  en: {
    attachmentsUnreadable: "Could not read the attached files. Nothing was sent; try again.",
    download: "Download",
    attachToChat: "Attach to Chat",
    attached: "Attached",
    clearViewport: "Clear Viewport",
    image: "Image",
    readingFile: "Reading file…",
    previewUnavailable: "Preview not available",
    processingDocument: "Processing document...",
    previewFailed: "An error occurred while previewing this file.",
    previewUnpacksTooLarge: "This file unpacks to too much data to be read here: its contents are neither shown nor sent.",
    previewTooComplex: "This file holds too many elements to be read here: its contents are neither shown nor sent.",
    previewUnmeasured: "This file is packed in a way that cannot be checked before it is read: its contents are neither shown nor sent.",
    previewCut: "Only the beginning of this file is shown here.",
    stageLabel: "Side stage",
    document: "Document",
    closeDocument: "Close document",
    preparingDocument: "Preparing document…",
    exportGenerating: "Generating…",
    exportNotAvailable: "Not available",
    sheetName: "AI Data",
    documentFallbackName: "AI Document",
    noTables: "The AI did not generate any tables that can be exported to Excel",
  },
  es: {
    attachmentsUnreadable: "No se pudieron leer los archivos adjuntos. No se envió nada; inténtalo de nuevo.",
    download: "Descargar",
    attachToChat: "Adjuntar al chat",
    attached: "Adjunto",
    clearViewport: "Limpiar vista",
    image: "Imagen",
    readingFile: "Leyendo archivo…",
    previewUnavailable: "Vista previa no disponible",
    processingDocument: "Procesando documento...",
    previewFailed: "Ocurrió un error al previsualizar este archivo.",
    previewUnpacksTooLarge: "Este archivo se descomprime en demasiados datos para leerlo aquí: su contenido no se muestra ni se envía.",
    previewTooComplex: "Este archivo tiene demasiados elementos para leerlo aquí: su contenido no se muestra ni se envía.",
    previewUnmeasured: "Este archivo está comprimido de una forma que no se puede comprobar antes de leerlo: su contenido no se muestra ni se envía.",
    previewCut: "Aquí solo se muestra el comienzo de este archivo.",
    stageLabel: "Panel lateral",
    document: "Documento",
    closeDocument: "Cerrar documento",
    preparingDocument: "Preparando documento…",
    exportGenerating: "Generando…",
    exportNotAvailable: "No disponible",
    sheetName: "Datos IA",
    documentFallbackName: "Documento IA",
    noTables: "La IA no generó tablas exportables a Excel",
  },
};

export function attachmentTexts(code: string): AttachmentTexts {
  return code === "es" ? ATTACHMENT_TEXTS.es : ATTACHMENT_TEXTS.en;
}
