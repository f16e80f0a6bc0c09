// The files waiting for the next message: how many more fit, how each is read on its own as soon as
// it is chosen, and which local addresses are let go when entries leave.
import type { ComposerFile } from "./composerFile";
import { ATTACHMENT_ACCEPT, buildAttachmentContext, cutText, isImageFile, type AttachmentContext } from "./attachmentContext";
import { MAX_ATTACHMENTS, TOTAL_TEXT_LIMIT } from "./attachmentLimits";

/** One file chosen for the next message. */
export interface PendingAttachment extends ComposerFile {
  /** A local object address for previews; released when the entry is dropped or sent. */
  url: string | null;
  isImage: boolean;
  parseStatus: "parsing" | "ready";
  parsed?: AttachmentContext;
}

/** What the attachment flow needs of the composer. */
export interface AttachmentHost {
  files(): readonly ComposerFile[];
  addFiles(files: PendingAttachment[]): void;
  replaceFile(old: ComposerFile, next: PendingAttachment): void;
  /** The chat screen's part: image mode off, the side panels and the generated image closed. */
  filesAdded(): void;
}

export interface AttachFlowDeps {
  /** The system's chooser; `title` says what the files are for. */
  pick(accept: string, max: number, title?: string): Promise<File[]>;
  read?(entries: readonly PendingAttachment[]): Promise<AttachmentContext>;
  objectUrl?(file: Blob): string | null;
}

function createObjectUrl(file: Blob): string | null {
  try {
    return typeof URL.createObjectURL === "function" ? URL.createObjectURL(file) : null;
  } catch {
    return null;
  }
}

export function toPendingAttachment(file: File, objectUrl: (file: Blob) => string | null = createObjectUrl): PendingAttachment {
  return { file, name: file.name, type: file.type, url: objectUrl(file), isImage: isImageFile(file.name, file.type), parseStatus: "parsing" };
}

/** Lets go of the addresses of `dropped` that none of `kept` still uses. */
export function releaseUrls(dropped: readonly ComposerFile[], kept: readonly ComposerFile[] = []): void {
  const inUse = new Set(kept.map((f) => f.url).filter(Boolean));
  for (const f of dropped) {
    if (!f.url || inUse.has(f.url)) continue;
    inUse.add(f.url);
    try {
      URL.revokeObjectURL(f.url);
    } catch {
      // An address the page no longer knows needs no release.
    }
  }
}

/** The composer's attach action: the picker for the room left, then each file read alone. */
export async function attachFiles(host: AttachmentHost, deps: AttachFlowDeps): Promise<void> {
  const room = MAX_ATTACHMENTS - host.files().length;
  if (room <= 0) return;
  const picked = await deps.pick(ATTACHMENT_ACCEPT, room);
  if (!picked.length) return;
  const entries = picked.map((file) => toPendingAttachment(file, deps.objectUrl));
  host.addFiles(entries);
  host.filesAdded();
  const read = deps.read ?? ((list: readonly PendingAttachment[]) => buildAttachmentContext(list));
  await Promise.all(
    entries.map(async (entry) => {
      let parsed: AttachmentContext;
      try {
        parsed = await read([entry]);
      } catch {
        parsed = { text: "", images: [] };
      }
      host.replaceFile(entry, { ...entry, parseStatus: "ready", parsed });
    }),
  );
}

export interface CombinedAttachments extends AttachmentContext {
  allReady: boolean;
}

/** The texts and pictures already read, when every file has been, under the same total cut as a reading of them all. */
export function combineParsedAttachments(files: readonly ComposerFile[]): CombinedAttachments {
  if (!files.every((f) => f.parseStatus === "ready" && f.parsed)) return { text: "", images: [], allReady: false };
  const texts = files.map((f) => f.parsed!.text).filter((text) => text !== "");
  return { text: cutText(texts.join("\n\n"), TOTAL_TEXT_LIMIT), images: files.flatMap((f) => f.parsed!.images), allReady: true };
}

/** What a turn sends: the files as read when they were chosen, or all read again now. */
export async function attachmentsForSend(files: readonly ComposerFile[]): Promise<AttachmentContext> {
  const combined = combineParsedAttachments(files);
  if (combined.allReady) return { text: combined.text, images: combined.images };
  return buildAttachmentContext(files);
}
