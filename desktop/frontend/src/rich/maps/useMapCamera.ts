// The map panel's camera: the route fitted once per route, following the user while guidance has a fix,
// or the step in focus while it has none; back to the whole route when neither holds.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import type { MapView } from "./mapAdapter";
import type { MapArtifact, MapRoute } from "./mapData";
import { boundsOf } from "./mapLayers";
import { stepLine } from "./routeMath";
import { routeKey, type RouteGuide } from "./useRouteGuide";

export interface MapCameraInput {
  view: RefObject<MapView | null>;
  latest: RefObject<{ shownRoute: MapRoute | undefined; artifact: MapArtifact }>;
  ready: boolean;
  guiding: boolean;
  guide: RouteGuide;
  shownRoute: MapRoute | undefined;
}

export function useMapCamera({ view, latest, ready, guiding, guide, shownRoute }: MapCameraInput): void {
  const fitted = useRef("");
  const fitRoute = useCallback(() => {
    const map = view.current;
    const r = latest.current.shownRoute;
    const bounds = boundsOf(r?.geometry.coordinates ?? []);
    if (!map || !bounds) return;
    const cam = map.camera();
    map.fitBounds(bounds, { padding: 56, duration: 450, maxZoom: 15, pitch: cam.pitch, bearing: cam.bearing });
  }, []);
  const following = guide.follow !== null;
  useEffect(() => {
    if (!ready || following || !shownRoute) return;
    const key = routeKey(shownRoute);
    if (fitted.current === key) return;
    fitted.current = key;
    fitRoute();
  }, [ready, following, shownRoute]);
  useEffect(() => {
    const map = view.current;
    if (!ready || !map || !guide.follow) return;
    map.easeTo({ center: guide.follow.lngLat, bearing: guide.follow.bearing, pitch: 55, zoom: Math.max(map.camera().zoom, 16.5), duration: 650 });
  }, [ready, guide.follow?.lngLat[0], guide.follow?.lngLat[1], guide.follow?.bearing]);
  const focusing = ready && guiding && !following && shownRoute !== undefined;
  const wasFollowingOrFocusing = useRef(false);
  useEffect(() => {
    const map = view.current;
    if (focusing && map && shownRoute) {
      const { line, bearing } = stepLine(shownRoute, guide.stepIndex);
      const bounds = boundsOf(line);
      if (bounds) map.fitBounds(bounds, { maxZoom: 16, padding: { top: 48, left: 48, right: 48, bottom: 140 }, bearing, pitch: 0, duration: 450 });
    }
    const engaged = focusing || following;
    if (wasFollowingOrFocusing.current && !engaged && ready) fitRoute();
    wasFollowingOrFocusing.current = engaged;
  }, [focusing, following, guide.stepIndex]);
}
