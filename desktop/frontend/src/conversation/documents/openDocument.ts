// A document chip under an answer, and the document panel's attach switch. A chip: the document is known again by its id (its text and addresses
// are fetched by the panel) and takes the side stage from the other panels.
import type { ChatCores } from "../chatCores";
import { documentStore, type DocumentStore } from "./documentStore";

export function openDocumentChip(
  cores: Pick<ChatCores, "runs" | "modes" | "composer">,
  attachment: { id?: unknown; title?: unknown; doc_kind?: unknown; kind?: unknown; formats?: unknown },
  store: DocumentStore = documentStore,
): void {
  if (typeof attachment.id !== "string" || !attachment.id) return;
  store.rehydrate(attachment);
  cores.modes.closePanels();
  cores.runs.stage.closeViewer();
  cores.composer.setPreviewFile(null);
  store.open(attachment.id);
}

/** The panel's attach switch: pending files are all dropped; otherwise the document goes as one ready markdown file. */
export function toggleDocumentAttachment(composer: ChatCores["composer"], content: string, fileName: string): void {
  if (composer.getState().files.length) return composer.clearFiles();
  if (!content.trim()) return;
  const file = new Blob([content], { type: "text/markdown" });
  composer.addFiles([{ name: fileName, type: "text/markdown", file, url: null, isImage: false, parseStatus: "ready", parsed: { text: content, images: [] } }]);
}
