// Files attached in the composer, read the simple way: text files become the message's file
// context, pictures go out as images. Other kinds are named so the assistant knows they were there.
import type { ChatImage } from "./chatTypes";
import type { ComposerFile, ParsedAttachments } from "./turn/composerCore";

export const MAX_ATTACHMENTS = 6;
const MAX_TEXT_CHARS = 200_000;
const IMAGE_TYPES = new Set(["image/png", "image/jpeg", "image/webp", "image/gif"]);
const TEXT_EXTENSIONS = /\.(txt|md|markdown|csv|tsv|json|xml|yaml|yml|ini|log|py|js|ts|tsx|jsx|c|h|cpp|hpp|cs|java|rs|go|rb|php|html|css|sql|sh|ps1|bat|toml|cfg)$/i;

function readAs(blob: Blob, kind: "text" | "dataUrl"): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = () => reject(reader.error ?? new Error("could not read the file"));
    reader.onload = () => resolve(String(reader.result ?? ""));
    if (kind === "text") reader.readAsText(blob);
    else reader.readAsDataURL(blob);
  });
}

export function isTextFile(file: ComposerFile): boolean {
  return file.type.startsWith("text/") || file.type === "application/json" || TEXT_EXTENSIONS.test(file.name);
}

export async function parseAttachments(files: ComposerFile[]): Promise<ParsedAttachments> {
  const parts: string[] = [];
  const images: ChatImage[] = [];
  for (const file of files.slice(0, MAX_ATTACHMENTS)) {
    if (IMAGE_TYPES.has(file.type)) {
      const url = await readAs(file.file, "dataUrl");
      images.push({ filename: file.name, mime_type: file.type, data_base64: url.slice(url.indexOf(",") + 1) });
    } else if (isTextFile(file)) {
      const text = (await readAs(file.file, "text")).slice(0, MAX_TEXT_CHARS);
      parts.push(`--- ${file.name} ---\n${text}`);
    } else {
      parts.push(`--- ${file.name} --- (${file.type || "unknown type"}, not read)`);
    }
  }
  return { text: parts.join("\n\n"), images };
}
