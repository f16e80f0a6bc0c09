// The map panel of the side stage: the map the assistant chose with its markers and route, places
// that open a card, directions to a place, the route card with guidance, and a 3-D view. The map
// library loads with this panel; without a token, or when no map can be made here, the panel says
// so and the route card and places keep working.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { LOCALES } from "../../i18n/locale";
import { mapsSocialTexts } from "../../i18n/areas/mapsAndSocial";
import type { LocaleCode } from "../../i18n/types";
import type { LngLat, MapArtifact, MapRoute } from "./mapData";
import type { MapFactory, MapView, Removable } from "./mapAdapter";
import { fetchDirections, fetchPlaceDetails } from "./mapClient";
import { MapPanelHead, MapStatus } from "./MapPanelParts";
import { mapSettings, type MapSettings } from "./mapSettings";
import { PlacePanel, PlacePreview, type PlaceDetailsFetcher, type Poi } from "./PlaceCards";
import { RouteCard, type Directions } from "./RouteCard";
import { useMapCamera } from "./useMapCamera";
import { useMapView } from "./useMapView";
import { useRouteGuide, type PositionSource } from "./useRouteGuide";
import "./maps.css";

const loadMapbox: MapFactory = async (init) => (await import("./mapboxAdapter")).createMapboxMap(init);

/** One position request for directions, at most 4 s, a minute-old fix accepted. */
function locateOnce(): Promise<LngLat> {
  return new Promise((resolve, reject) => {
    if (typeof navigator === "undefined" || !navigator.geolocation) return reject(new Error("no_geolocation"));
    navigator.geolocation.getCurrentPosition((p) => resolve([p.coords.longitude, p.coords.latitude]), reject, { timeout: 4_000, maximumAge: 60_000 });
  });
}

export interface MapPanelProps {
  artifact: MapArtifact;
  locale: LocaleCode;
  language: string;
  onClose(): void;
  factory?: MapFactory;
  settings?: MapSettings;
  directions?: Directions;
  fetchDetails?: PlaceDetailsFetcher;
  positionSource?: PositionSource;
  locate?(): Promise<LngLat>;
}

type PopupState = { poi: Poi; element: HTMLElement; handle: Removable | null };

export function MapPanel({
  artifact,
  locale,
  language,
  onClose,
  factory = loadMapbox,
  settings = mapSettings(),
  directions = fetchDirections,
  fetchDetails = fetchPlaceDetails,
  positionSource,
  locate = locateOnce,
}: MapPanelProps) {
  const t = LOCALES[locale] ?? LOCALES.en;
  const extra = mapsSocialTexts(locale);
  const container = useRef<HTMLDivElement | null>(null);
  const view = useRef<MapView | null>(null);
  const [expanded, setExpanded] = useState(false);
  const [place, setPlace] = useState<Poi | null>(null);
  const [popup, setPopup] = useState<PopupState | null>(null);
  const [chosen, setChosen] = useState<MapRoute | null>(null);
  const [guiding, setGuiding] = useState(false);
  const [pending, setPending] = useState(false);
  const [pitched, setPitched] = useState(artifact.viewState.pitch >= 25);

  const shownRoute = chosen ?? artifact.route;
  const latest = useRef({ shownRoute, artifact });
  latest.current = { shownRoute, artifact };

  // Another map: what belonged to the last one goes.
  useEffect(() => {
    setPlace(null);
    setChosen(null);
    setGuiding(false);
    setExpanded(false);
    setPitched(latest.current.artifact.viewState.pitch >= 25);
    setPopup((p) => {
      p?.handle?.remove();
      return null;
    });
  }, [artifact.mapId]);

  const reroute = useCallback(
    (from: LngLat) => {
      const r = latest.current.shownRoute;
      if (!r) return;
      void directions(from, r.destination, r.mode, language).then((next) => next && setChosen(next));
    },
    [directions, language],
  );
  const guide = useRouteGuide({ route: shownRoute, active: guiding, onReroute: reroute, ...(positionSource ? { source: positionSource } : {}) });

  const openPopup = useCallback((poi: Poi) => {
    const map = view.current;
    if (!map) return;
    const element = document.createElement("div");
    setPopup((old) => {
      old?.handle?.remove();
      return null;
    });
    const handle = map.openPopup([poi.lng, poi.lat], element, { maxWidth: "240px", offset: 16 }, () =>
      setPopup((p) => (p && p.element === element ? null : p)),
    );
    setPopup({ poi, element, handle });
  }, []);

  const { ready, failed } = useMapView({
    container,
    view,
    latest,
    artifact,
    shownRoute,
    puck: guide.puck,
    factory,
    settings,
    language,
    placeLabel: extra.place,
    setChosen,
    setPlace,
    openPopup,
  });
  useMapCamera({ view, latest, ready, guiding, guide, shownRoute });

  const toggle3d = () => {
    const map = view.current;
    if (!map) return;
    const cam = map.camera();
    if (cam.pitch < 25) {
      map.easeTo({ pitch: 55, zoom: Math.max(cam.zoom, 15), bearing: cam.bearing, duration: 700 });
      setPitched(true);
    } else {
      map.easeTo({ pitch: 0, bearing: 0, duration: 700 });
      setPitched(false);
    }
  };

  const directionsTo = async (poi: Poi) => {
    if (pending) return;
    setPending(true);
    try {
      const { shownRoute: r, artifact: a } = latest.current;
      const origin: LngLat = await locate().catch(
        () =>
          a.markers.find((m) => Math.abs(m.lngLat[0] - poi.lng) > 0.0002 || Math.abs(m.lngLat[1] - poi.lat) > 0.0002)?.lngLat ??
          r?.origin ??
          a.viewState.center,
      );
      const next = await directions(origin, [poi.lng, poi.lat], r?.mode ?? "walking", language);
      if (next) {
        setChosen(next);
        setPlace(null);
      }
    } finally {
      setPending(false);
    }
  };

  const showCard = shownRoute !== undefined && place === null && popup === null;
  const title = artifact.title || t.mapPanelTitle;
  const details = useMemo(() => fetchDetails, [fetchDetails]);
  return (
    <section className="map-panel" data-expanded={expanded || undefined} data-testid="map-panel" aria-label={title}>
      <MapPanelHead title={title} expanded={expanded} onToggleExpanded={() => setExpanded((e) => !e)} onClose={onClose} t={t} extra={extra} />
      <div className="map-panel-body">
        {place ? (
          <PlacePanel
            poi={place}
            t={t}
            language={language}
            fetchDetails={details}
            closeLabel={extra.close}
            onClose={() => setPlace(null)}
            onDirections={() => void directionsTo(place)}
            directionsPending={pending}
          />
        ) : null}
        <div className="map-canvas" ref={container} data-testid="map-canvas" />
        <MapStatus ready={ready} failed={failed} pitched={pitched} onToggle3d={toggle3d} t={t} extra={extra} />
        {showCard && shownRoute ? (
          <RouteCard
            route={shownRoute}
            t={t}
            language={language}
            directions={directions}
            onShowRoute={setChosen}
            guiding={guiding}
            guide={guide}
            onStart={() => setGuiding(true)}
            onStop={() => {
              setGuiding(false);
              guide.resetStep();
            }}
          />
        ) : null}
      </div>
      {popup
        ? createPortal(
            <PlacePreview
              poi={popup.poi}
              t={t}
              language={language}
              fetchDetails={details}
              onExpand={() => {
                const poi = popup.poi;
                popup.handle?.remove();
                setPopup(null);
                setPlace(poi);
              }}
            />,
            popup.element,
          )
        : null}
    </section>
  );
}
