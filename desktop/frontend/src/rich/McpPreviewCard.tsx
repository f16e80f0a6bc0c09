import { useEffect, useRef, useState, type MouseEvent } from "react";
import { isAllowedEmbedUrl, type PreviewCard } from "./previewCards";
import { openExternal } from "./openExternal";
import { isPictureAddress } from "../service/pictureAddress";
import { serviceBaseUrl } from "../service/serviceUrl";

export function McpPreviewCard({ model }: { model: PreviewCard }) {
  const [imageFailed, setImageFailed] = useState(false);
  const [frameReady, setFrameReady] = useState(false);
  const frameRef = useRef<HTMLIFrameElement>(null);

  useEffect(() => setImageFailed(false), [model.imageUrl]);
  useEffect(() => setFrameReady(false), [model.embedUrl]);

  const image = isPictureAddress(model.imageUrl, serviceBaseUrl()) && !imageFailed ? model.imageUrl : undefined;
  const embed = !image && model.embedUrl && isAllowedEmbedUrl(model.embedUrl) ? model.embedUrl : undefined;
  const showLogo = !image && Boolean(model.logo);

  const onFrameLoad = () => {
    let readable: Document | null = null;
    try {
      readable = frameRef.current?.contentDocument ?? null;
    } catch {
      readable = null;
    }
    // A cross-origin page cannot be read, which is itself the sign that it loaded.
    if (!readable || (readable.URL !== "about:blank" && readable.documentElement?.innerHTML.trim() !== "")) setFrameReady(true);
  };

  const onAction = (e: MouseEvent) => {
    e.preventDefault();
    void openExternal(model.actionUrl);
  };

  return (
    <section className={`mcp-preview-card mcp-preview-card--${model.id}`} aria-label={model.title}>
      <div className="mcp-preview-card__bar">
        <span className="mcp-preview-card__title">{model.title}</span>
        <button type="button" className="mcp-preview-card__action" onClick={onAction}>
          {model.actionLabel}
        </button>
      </div>
      <div className="mcp-preview-card__stage">
        {image && <img className="mcp-preview-card__image" src={image} alt={model.title} referrerPolicy="no-referrer" onError={() => setImageFailed(true)} />}
        {embed && (
          <iframe
            // One frame per address: a re-render with the same address keeps the loaded page.
            key={embed}
            ref={frameRef}
            className={frameReady ? "mcp-preview-card__frame mcp-preview-card__frame--ready" : "mcp-preview-card__frame"}
            src={embed}
            title={model.title}
            loading="lazy"
            referrerPolicy="no-referrer-when-downgrade"
            // The design page runs its own scripts but may never navigate or replace this window.
            sandbox="allow-scripts allow-same-origin allow-popups allow-popups-to-escape-sandbox"
            onLoad={onFrameLoad}
          />
        )}
        {showLogo && <img className="mcp-preview-card__logo" src={model.logo} alt="" aria-hidden="true" />}
        {!image && !model.logo && <span className="mcp-preview-card__name">{model.providerName}</span>}
      </div>
    </section>
  );
}
