// A place the user opened on the map: the short card in the map's popup and the full panel, both
// filled from the service's place details (a place without details still shows its name).
import { useEffect, useRef, useState } from "react";
import { mapsSocialTexts } from "../../i18n/areas/mapsAndSocial";
import type { RichStrings } from "../../i18n/areas/rich";
import { useModalLayer } from "../../look/modalLayer";
import { openExternal } from "../openExternal";
import type { PlaceDetails } from "./mapData";
import type { PlaceQuery } from "./mapClient";
import { websiteHost } from "./mapFormat";
import { telHref } from "./routeMath";

export interface Poi {
  id: string;
  name: string;
  typeLabel: string;
  lat: number;
  lng: number;
}

export type PlaceDetailsFetcher = (q: PlaceQuery) => Promise<PlaceDetails>;

function usePlaceDetails(poi: Poi, language: string, fetchDetails: PlaceDetailsFetcher): { loading: boolean; details: PlaceDetails | null } {
  const [state, setState] = useState<{ key: string; loading: boolean; details: PlaceDetails | null }>({ key: "", loading: true, details: null });
  const key = `${poi.id}|${poi.lat}|${poi.lng}`;
  useEffect(() => {
    let live = true;
    setState({ key, loading: true, details: null });
    fetchDetails({ name: poi.name, type: poi.typeLabel || "place", lat: poi.lat, lng: poi.lng, lang: language })
      .then((details) => live && setState({ key, loading: false, details }))
      .catch(() => live && setState({ key, loading: false, details: null }));
    return () => {
      live = false;
    };
  }, [key, language]);
  return state.key === key ? state : { loading: true, details: null };
}

function Skeleton() {
  return <div className="place-skeleton" aria-busy="true" data-testid="place-skeleton" />;
}

export function PlacePreview({
  poi,
  t,
  language,
  fetchDetails,
  onExpand,
}: {
  poi: Poi;
  t: RichStrings & { code: string };
  language: string;
  fetchDetails: PlaceDetailsFetcher;
  onExpand(): void;
}) {
  const { loading, details } = usePlaceDetails(poi, language, fetchDetails);
  const extra = mapsSocialTexts(t.code);
  return (
    <div className="place-preview" data-testid="place-preview">
      {loading ? (
        <Skeleton />
      ) : (
        <>
          {details?.photoUrl ? <img className="place-photo" src={details.photoUrl} alt="" /> : null}
          <strong className="place-name">{details?.name ?? poi.name}</strong>
          <p className="place-meta">
            {details && details.rating > 0 ? details.rating.toFixed(1) : t.mapRatingUnavailable}
            {details?.reviewCount !== undefined ? ` (${details.reviewCount})` : ""}
            {poi.typeLabel ? ` • ${poi.typeLabel}` : ""}
          </p>
          {details?.hoursToday ? <p className="place-hours">{details.hoursToday}</p> : null}
          <p className="place-address">{details?.address || t.mapAddressUnavailable}</p>
          {details?.isOpen !== undefined ? <p className="place-open">{details.isOpen ? extra.placeOpen : t.mapClosed}</p> : null}
        </>
      )}
      <button type="button" className="place-expand" onClick={onExpand}>
        {extra.placeExpand}
      </button>
    </div>
  );
}

export function PlacePanel({
  poi,
  t,
  language,
  fetchDetails,
  closeLabel,
  onClose,
  onDirections,
  directionsPending,
}: {
  poi: Poi;
  t: RichStrings & { code: string };
  language: string;
  fetchDetails: PlaceDetailsFetcher;
  closeLabel: string;
  onClose(): void;
  onDirections(): void;
  directionsPending: boolean;
}) {
  const { loading, details } = usePlaceDetails(poi, language, fetchDetails);
  const extra = mapsSocialTexts(t.code);
  const card = useRef<HTMLDivElement>(null);
  // The opened place takes the focus from its marker and gives it back when it closes; Escape with the
  // focus inside closes it (and goes no further). The rest of the page stays in reach: the card sits
  // beside the chat, and Escape elsewhere is not its.
  useModalLayer(true, card, { modal: false, onEscape: onClose });
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    card.current?.focus();
    return () => {
      if (before?.isConnected && (document.activeElement === document.body || document.activeElement === null)) before.focus();
    };
  }, []);
  const tel = telHref(details?.phone);
  const host = websiteHost(details?.website);
  return (
    <div ref={card} className="place-panel" role="dialog" aria-label={poi.name || t.mapPoiDetailAria} data-testid="place-panel" tabIndex={-1}>
      <button type="button" className="place-close" onClick={onClose}>
        {closeLabel}
      </button>
      {loading ? (
        <Skeleton />
      ) : (
        <>
          {details?.photoUrl ? <img className="place-photo" src={details.photoUrl} alt="" /> : null}
          <h3 className="place-name">{details?.name ?? poi.name}</h3>
          {poi.typeLabel ? <p className="place-type">{poi.typeLabel}</p> : null}
          {details ? (
            <p className="place-meta">
              {details.rating > 0 ? details.rating.toFixed(1) : t.mapRatingUnavailable}
              {details.reviewCount !== undefined ? ` · ${details.reviewCount}` : ""}
            </p>
          ) : null}
          {details?.isOpen !== undefined ? <p className="place-open">{details.isOpen ? extra.placeOpen : t.mapClosed}</p> : null}
          {details?.hoursToday ? <p className="place-hours">{details.hoursToday}</p> : null}
          <p className="place-address">{details?.address || t.mapAddressUnavailable}</p>
          <div className="place-links">
            {tel ? (
              <a className="place-call" href={tel}>
                {t.mapCall} {details?.phone}
              </a>
            ) : null}
            {host && details?.website ? (
              <a
                className="place-website"
                href={details.website}
                target="_blank"
                rel="noopener noreferrer"
                onClick={(e) => {
                  e.preventDefault();
                  void openExternal(details.website);
                }}
              >
                {t.mapWebsite} · {host}
              </a>
            ) : null}
          </div>
        </>
      )}
      <button type="button" className="place-directions" disabled={directionsPending} onClick={onDirections}>
        {t.mapDirections}
      </button>
    </div>
  );
}
