// Attachments, generated images and documents: the texts the shared string tables have no key for.
// English and Spanish side by side.
import type { LocaleCode } from "../types";

export interface AttachmentTexts {
  /** A send whose files could not be read again: nothing went out, the files stay. */
  attachmentsUnreadable: string;
}

export const ATTACHMENT_TEXTS: Readonly<Record<LocaleCode, AttachmentTexts>> = {
  en: { attachmentsUnreadable: "Could not read the attached files. Nothing was sent; try again." },
  es: { attachmentsUnreadable: "No se pudieron leer los archivos adjuntos. No se envió nada; inténtalo de nuevo." },
};

export function attachmentTexts(code: string): AttachmentTexts {
  return code === "es" ? ATTACHMENT_TEXTS.es : ATTACHMENT_TEXTS.en;
}
