// The composer's row of pending attachments: a small tile per file (its picture, or the start of
// its name), with a remove button on hover.
import { X } from "lucide-react";
import type { LocaleStrings } from "../../i18n/types";
import type { ComposerFile } from "../../conversation/attachments/composerFile";
import "./attachments.css";

export interface AttachmentStripProps {
  files: readonly ComposerFile[];
  locale: Pick<LocaleStrings, "removeFileAria">;
  onRemove(index: number): void;
  /** Shows the file on the side stage. */
  onPreview?(index: number): void;
  previewed?: ComposerFile | null;
}

export function tileLabel(name: string): string {
  return Array.from(name).slice(0, 4).join("").toUpperCase();
}

export function AttachmentStrip({ files, locale, onRemove, onPreview, previewed }: AttachmentStripProps) {
  if (files.length === 0) return null;
  return (
    <ul className="attachment-strip" data-testid="attachment-strip">
      {files.map((f, i) => (
        <li
          key={`${f.url ?? f.name}-${i}`}
          className="attachment-tile"
          data-state={f.parseStatus ?? "ready"}
          data-previewed={previewed === f ? "true" : undefined}
          title={f.name}
        >
          <button type="button" className="attachment-tile-face" aria-label={f.name} onClick={() => onPreview?.(i)}>
            {f.isImage && f.url ? <img src={f.url} alt="" /> : <span aria-hidden="true">{tileLabel(f.name)}</span>}
          </button>
          <button type="button" className="attachment-tile-remove" aria-label={locale.removeFileAria(f.name)} onClick={() => onRemove(i)}>
            <X size={10} aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}
