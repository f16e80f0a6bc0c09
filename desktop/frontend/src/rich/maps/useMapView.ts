// The map of the panel on the page: made once per map id by the factory, its pointer handlers (an
// alternative route chosen, a place's popup opened), the markers, the shown route and the user's puck.
import { useEffect, useState, type RefObject } from "react";
import type { LngLat, MapArtifact, MapRoute } from "./mapData";
import { ALT_HIT, installRouteLayers, placeOfFeature, prepareStyle, showPuck } from "./mapLayers";
import type { MapFactory, MapView } from "./mapAdapter";
import type { MapSettings } from "./mapSettings";
import type { Poi } from "./PlaceCards";
import { chooseAlternative } from "./routeMath";

export interface MapViewInput {
  container: RefObject<HTMLDivElement | null>;
  view: RefObject<MapView | null>;
  /** What the handlers read when they run, not when the map was made. */
  latest: RefObject<{ shownRoute: MapRoute | undefined; artifact: MapArtifact }>;
  artifact: MapArtifact;
  shownRoute: MapRoute | undefined;
  puck: LngLat | null;
  factory: MapFactory;
  settings: MapSettings;
  language: string;
  placeLabel: string;
  setChosen(route: MapRoute): void;
  setPlace(poi: Poi): void;
  openPopup(poi: Poi): void;
}

export function useMapView({
  container,
  view,
  latest,
  artifact,
  shownRoute,
  puck,
  factory,
  settings,
  language,
  placeLabel,
  setChosen,
  setPlace,
  openPopup,
}: MapViewInput): { ready: boolean; failed: boolean } {
  const [ready, setReady] = useState(false);
  const [failed, setFailed] = useState(false);

  // The map, once per map id.
  useEffect(() => {
    setReady(false);
    setFailed(false);
    const el = container.current;
    if (!settings.token || !el) {
      setFailed(true);
      return;
    }
    let live = true;
    let made: MapView | null = null;
    const v = artifact.viewState;
    factory({ container: el, style: settings.style, accessToken: settings.token, center: v.center, zoom: v.zoom, bearing: v.bearing, pitch: v.pitch })
      .then((map) => {
        if (!live) {
          map.remove();
          return;
        }
        made = map;
        view.current = map;
        map.on("error", () => live && setFailed(true));
        map.on("load", () => {
          if (!live) return;
          prepareStyle(map, language);
          map.onPointer("move", (e) => {
            const overAlt = map.featuresAt(e.point, [ALT_HIT]).length > 0;
            const overPlace = map.featuresAt(e.point).some((f) => placeOfFeature(f.properties) !== null);
            map.setCursor(overAlt || overPlace ? "pointer" : "");
          });
          map.onPointer("click", (e) => {
            const alt = map.featuresAt(e.point, [ALT_HIT])[0];
            const r = latest.current.shownRoute;
            if (alt && r && typeof alt.properties.index === "number") {
              setChosen(chooseAlternative(r, alt.properties.index));
              return;
            }
            for (const f of map.featuresAt(e.point)) {
              const found = placeOfFeature(f.properties);
              if (found) {
                openPopup({
                  id: `${found.name}-${e.lngLat[1]}-${e.lngLat[0]}`,
                  name: found.name,
                  typeLabel: found.typeLabel,
                  lat: e.lngLat[1],
                  lng: e.lngLat[0],
                });
                return;
              }
            }
          });
          installRouteLayers(map, latest.current.shownRoute);
          setReady(true);
        });
      })
      .catch(() => live && setFailed(true));
    return () => {
      live = false;
      view.current = null;
      made?.remove();
    };
  }, [artifact.mapId, settings.token, settings.style]);

  // Markers, rebuilt when the map's markers change.
  useEffect(() => {
    const map = view.current;
    if (!ready || !map) return;
    const placed = artifact.markers.map((m) => {
      const el = document.createElement("button");
      el.type = "button";
      el.className = "map-marker";
      el.setAttribute("aria-label", m.label || placeLabel);
      el.addEventListener("click", (e) => {
        e.stopPropagation();
        setPlace({ id: m.id, name: m.label || placeLabel, typeLabel: "", lat: m.lngLat[1], lng: m.lngLat[0] });
      });
      return map.addMarker(el, m.lngLat);
    });
    return () => placed.forEach((m) => m.remove());
  }, [ready, artifact.markers, placeLabel]);

  useEffect(() => {
    if (ready && view.current) installRouteLayers(view.current, shownRoute);
  }, [ready, shownRoute]);

  useEffect(() => {
    if (ready && view.current) showPuck(view.current, puck);
  }, [ready, puck]);

  return { ready, failed };
}
