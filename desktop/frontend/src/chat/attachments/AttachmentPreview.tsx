// The previewed pending attachment on the side stage: a picture alone, any other file in a card with
// its preview; buttons to keep only this file attached (or drop them all) and to clear the stage.
import { FileText } from "lucide-react";
import { attachmentTexts } from "../../i18n/areas/attachments";
import type { ComposerFile } from "../../conversation/attachments/composerFile";
import { StageButtons } from "../stage/StageButtons";
import { FilePreviewBody } from "./FilePreviewBody";

export interface AttachmentPreviewProps {
  file: ComposerFile;
  locale: string;
  /** Attachments are pending. */
  clipped: boolean;
  onClose(): void;
  onToggleClip(): void;
}

export function AttachmentPreview({ file, locale, clipped, onClose, onToggleClip }: AttachmentPreviewProps) {
  const t = attachmentTexts(locale);
  const picture = file.isImage && file.url;
  return (
    <div className="stage-image" data-testid="attachment-preview">
      {picture ? (
        <img className="stage-picture" src={file.url!} alt={file.name} />
      ) : (
        <section className="stage-card">
          <header className="stage-card-header">
            <FileText size={16} aria-hidden="true" />
            <span>{file.name.toUpperCase()}</span>
          </header>
          <div className="stage-card-body">
            {file.file ? (
              <FilePreviewBody file={file.file} url={file.url} name={file.name} locale={locale} />
            ) : (
              <p className="file-preview-note">{file.parseStatus === "parsing" ? t.readingFile : t.previewUnavailable}</p>
            )}
          </div>
        </section>
      )}
      <StageButtons locale={locale} clipped={clipped} onToggleClip={onToggleClip} onClose={onClose} />
    </div>
  );
}
