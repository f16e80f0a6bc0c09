// The map panel's head (title, expand, close) and what shows over the canvas: loading, the load error, or
// the 2-D/3-D switch once the map is up.
import type { MapsSocialTexts } from "../../i18n/areas/mapsAndSocial";
import type { LocaleStrings } from "../../i18n/types";

interface Texts {
  t: LocaleStrings;
  extra: MapsSocialTexts;
}

export function MapPanelHead({
  title,
  expanded,
  onToggleExpanded,
  onClose,
  t,
  extra,
}: Texts & { title: string; expanded: boolean; onToggleExpanded(): void; onClose(): void }) {
  return (
    <header className="map-panel-head">
      <svg width="16" height="16" viewBox="0 0 24 24" aria-hidden="true">
        <path d="M9 4 3 6v14l6-2 6 2 6-2V4l-6 2-6-2zm0 0v14m6-12v14" fill="none" stroke="currentColor" strokeWidth="2" strokeLinejoin="round" />
      </svg>
      <h2 className="map-panel-title">{title}</h2>
      <button type="button" aria-label={expanded ? extra.mapCollapseLabel : extra.mapExpandLabel} onClick={onToggleExpanded}>
        {expanded ? extra.mapCollapse : extra.mapExpand}
      </button>
      <button type="button" aria-label={t.mapClose} onClick={onClose}>
        ×
      </button>
    </header>
  );
}

export function MapStatus({ ready, failed, pitched, onToggle3d, t, extra }: Texts & { ready: boolean; failed: boolean; pitched: boolean; onToggle3d(): void }) {
  return (
    <>
      {!ready && !failed ? <p className="map-status">{t.mapLoading}</p> : null}
      {failed ? (
        <p className="map-status map-status-error" role="alert">
          {t.mapLoadError}
        </p>
      ) : null}
      {ready && !failed ? (
        <button type="button" className="map-3d" aria-label={pitched ? extra.map2dLabel : extra.map3dLabel} onClick={onToggle3d}>
          {pitched ? t.map2d : t.map3d}
        </button>
      ) : null}
    </>
  );
}
