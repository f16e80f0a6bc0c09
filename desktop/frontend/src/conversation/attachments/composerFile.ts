// A file in the composer as the attachments see it. The composer core holds a list of these and the
// attachment flow fills it, so the type belongs to the attachments, below the composer.
import type { ChatImage } from "../../service/chatTypes";

export interface ComposerFile {
  name: string;
  type: string;
  file: Blob;
  /** A local object address for previews, let go when the file leaves the composer. */
  url?: string | null;
  isImage?: boolean;
  /** Read when it was chosen ("ready", with `parsed`), or still being read. */
  parseStatus?: "parsing" | "ready";
  parsed?: ParsedAttachments;
}

export interface ParsedAttachments {
  text: string;
  images: ChatImage[];
}
