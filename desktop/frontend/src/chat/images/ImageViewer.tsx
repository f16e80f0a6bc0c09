// The generated image on the side stage, with its three round buttons: save it, send it with the next
// message, clear the stage.
import { Download } from "lucide-react";
import { useState } from "react";
import { attachmentTexts } from "../../i18n/areas/attachments";
import { StageButtons } from "../stage/StageButtons";
import { imageFileName, saveImageAs } from "../../conversation/images/imageClients";

export interface ImageViewerProps {
  imageUrl: string | null;
  imageId: string | null;
  accessToken: string | null;
  locale: string;
  clipped: boolean;
  onClose(): void;
  onToggleClip(): void;
  onDownloadError(): void;
  /** The save, for tests; the real one by default. */
  save?: typeof saveImageAs;
}

export function ImageViewer({ imageUrl, imageId, accessToken, locale, clipped, onClose, onToggleClip, onDownloadError, save = saveImageAs }: ImageViewerProps) {
  const t = attachmentTexts(locale);
  const [saving, setSaving] = useState(false);
  const download = async () => {
    if (!imageId || !accessToken) return onDownloadError();
    setSaving(true);
    try {
      await save({ accessToken, imageId, filename: imageFileName(imageId) });
    } catch {
      onDownloadError();
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="stage-image" data-testid="image-viewer">
      {imageUrl ? (
        <img className="stage-picture" src={imageUrl} alt={t.image} />
      ) : (
        <div className="stage-picture stage-picture--loading" aria-label={t.image} />
      )}
      <StageButtons locale={locale} clipped={clipped} onToggleClip={onToggleClip} onClose={onClose}>
        <button type="button" className="stage-round" title={t.download} aria-label={t.download} disabled={saving} onClick={() => void download()}>
          <Download size={16} aria-hidden="true" />
        </button>
      </StageButtons>
    </div>
  );
}
