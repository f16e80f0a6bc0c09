// What a map answer carries, read from the service's payload: the view the assistant chose, its
// markers and a route with its steps and alternatives. The payload is untrusted JSON: anything that
// does not read as the shape asked for is left out rather than guessed.

import { pictureAddress } from "../../service/pictureAddress";

export type LngLat = [number, number];

export interface ViewState {
  center: LngLat;
  zoom: number;
  bearing: number;
  pitch: number;
}

export interface MapMarker {
  id: string;
  lngLat: LngLat;
  label?: string;
}

export interface RouteStep {
  instruction: string;
  distanceM: number;
  name?: string;
  coordinates?: LngLat[];
  kind?: string;
  modifier?: string;
  durationS?: number;
}

export type RouteMode = "walking" | "driving";

export interface MapRoute {
  mode: RouteMode;
  origin: LngLat;
  destination: LngLat;
  geometry: { type: "LineString"; coordinates: LngLat[] };
  distanceM: number;
  durationS: number;
  waypoints?: LngLat[];
  arriveBy?: string;
  step?: RouteStep;
  steps?: RouteStep[];
  alternatives?: MapRoute[];
}

export interface MapArtifact {
  mapId: string;
  title: string;
  viewState: ViewState;
  markers: MapMarker[];
  route?: MapRoute;
  brief?: string;
}

type Rec = Record<string, unknown>;

const isRec = (v: unknown): v is Rec => typeof v === "object" && v !== null && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const text = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

function pair(v: unknown): LngLat | null {
  if (!Array.isArray(v) || v.length < 2 || !finite(v[0]) || !finite(v[1])) return null;
  return [v[0], v[1]];
}

/** A position from a [longitude, latitude] list, an object's lng_lat list, or its lng and lat. */
export function readLngLat(v: unknown): LngLat | null {
  if (Array.isArray(v)) return pair(v);
  if (!isRec(v)) return null;
  if (v.lng_lat !== undefined) return pair(v.lng_lat);
  if (finite(v.lng) && finite(v.lat)) return [v.lng, v.lat];
  return null;
}

function positions(v: unknown): LngLat[] {
  if (!Array.isArray(v)) return [];
  return v.map(readLngLat).filter((p): p is LngLat => p !== null);
}

function firstFinite(...values: unknown[]): number | undefined {
  return values.find(finite) as number | undefined;
}

export function parseStep(v: unknown): RouteStep | null {
  if (!isRec(v)) return null;
  const instruction = text(v.instruction);
  if (!instruction) return null;
  const step: RouteStep = { instruction, distanceM: firstFinite(v.distance_m, v.distanceM) ?? 0 };
  const name = text(v.name);
  if (name) step.name = name;
  const coordinates = positions(v.coordinates);
  if (coordinates.length >= 2) step.coordinates = coordinates;
  const kind = text(v.kind ?? v.type);
  if (kind) step.kind = kind;
  const modifier = text(v.modifier);
  if (modifier) step.modifier = modifier;
  const duration = firstFinite(v.duration_s, v.durationS);
  if (duration !== undefined && duration > 0) step.durationS = duration;
  return step;
}

const ARRIVE_BY = /^([01][0-9]|2[0-3]):[0-5][0-9]$/;

function parseRouteAt(v: unknown, top: boolean): MapRoute | undefined {
  if (!isRec(v)) return undefined;
  const mode = v.mode;
  if (mode !== "walking" && mode !== "driving") return undefined;
  const origin = readLngLat(v.origin);
  const destination = readLngLat(v.destination);
  const geometry = isRec(v.geometry) && v.geometry.type === "LineString" ? positions(v.geometry.coordinates) : [];
  const distanceM = firstFinite(v.distance_m, v.distanceM);
  const durationS = firstFinite(v.duration_s, v.durationS);
  if (!origin || !destination || geometry.length < 2 || distanceM === undefined || durationS === undefined) return undefined;
  const route: MapRoute = { mode, origin, destination, geometry: { type: "LineString", coordinates: geometry }, distanceM, durationS };
  const waypoints = positions(v.waypoints);
  if (waypoints.length) route.waypoints = waypoints;
  const arriveBy = text(v.arrive_by ?? v.arriveBy);
  if (ARRIVE_BY.test(arriveBy)) route.arriveBy = arriveBy;
  const steps = Array.isArray(v.steps) ? v.steps.map(parseStep).filter((s): s is RouteStep => s !== null) : [];
  if (steps.length) route.steps = steps;
  const step = parseStep(v.step) ?? steps[0];
  if (step) route.step = step;
  if (top && Array.isArray(v.alternatives)) {
    const alternatives = v.alternatives.map((a) => parseRouteAt(a, false)).filter((a): a is MapRoute => a !== undefined);
    if (alternatives.length) route.alternatives = alternatives;
  }
  return route;
}

/** A route, or nothing unless mode, ends, a line of two positions, distance and duration are all there. */
export function parseRoute(v: unknown): MapRoute | undefined {
  return parseRouteAt(v, true);
}

function parseViewState(v: unknown): ViewState | null {
  if (!isRec(v)) return null;
  const center = readLngLat(v.center);
  if (!center || !finite(v.zoom)) return null;
  return { center, zoom: v.zoom, bearing: finite(v.bearing) ? v.bearing : 0, pitch: finite(v.pitch) ? v.pitch : 0 };
}

function parseMarkers(v: unknown): MapMarker[] {
  if (!Array.isArray(v)) return [];
  const out: MapMarker[] = [];
  v.forEach((m, index) => {
    if (!isRec(m)) return;
    const lngLat = m.lng_lat !== undefined ? pair(m.lng_lat) : m.lngLat !== undefined ? pair(m.lngLat) : readLngLat(m);
    if (!lngLat) return;
    const id = text(m.id) || `marker-${index}`;
    const label = text(m.label);
    out.push(label ? { id, lngLat, label } : { id, lngLat });
  });
  return out;
}

/** The map of a "map_end" payload (or a map attachment), or nothing without a map id or a usable view. */
export function parseMapPayload(payload: unknown): MapArtifact | null {
  if (!isRec(payload)) return null;
  const mapId = typeof payload.map_id === "string" ? payload.map_id.trim() : typeof payload.map_id === "number" ? String(payload.map_id) : "";
  const viewState = parseViewState(payload.view_state);
  if (!mapId || !viewState) return null;
  const artifact: MapArtifact = { mapId, title: text(payload.title) || "Map", viewState, markers: parseMarkers(payload.markers) };
  const route = parseRoute(payload.route);
  if (route) artifact.route = route;
  const brief = text(payload.brief);
  if (brief) artifact.brief = brief;
  return artifact;
}

export interface PlaceDetails {
  name: string;
  address: string;
  rating: number;
  reviewCount?: number;
  photoUrl?: string;
  isOpen?: boolean;
  phone?: string;
  website?: string;
  hoursToday?: string;
}

/**
 * The place service's answer. Its field names are read in both spellings (snake_case and camelCase);
 * a photo path on the service is joined to its base address.
 */
export function parsePlaceDetails(v: unknown, askedName: string, base: string): PlaceDetails {
  const r = isRec(v) ? v : {};
  const pick = (snake: string, camel: string) => (r[snake] !== undefined ? r[snake] : r[camel]);
  const details: PlaceDetails = { name: text(r.name) || askedName, address: text(r.address), rating: finite(r.rating) ? r.rating : 0 };
  const reviews = pick("review_count", "reviewCount");
  if (finite(reviews)) details.reviewCount = reviews;
  const photo = text(pick("photo_url", "photoUrl"));
  const photoUrl = pictureAddress(photo, base);
  if (photoUrl) details.photoUrl = photoUrl;
  const open = pick("is_open", "isOpen");
  if (typeof open === "boolean") details.isOpen = open;
  const phone = text(r.phone);
  if (phone) details.phone = phone;
  const website = text(r.website);
  if (website) details.website = website;
  const hours = text(pick("hours_today", "hoursToday"));
  if (hours) details.hoursToday = hours;
  return details;
}

/** The attachment a finished map leaves on its answer, as the history keeps it. */
export function mapAttachmentOf(payload: Rec, artifact: MapArtifact): Rec & { kind: "map"; id: string; title: string } {
  return {
    kind: "map",
    id: artifact.mapId,
    title: artifact.title,
    view_state: payload.view_state,
    markers: payload.markers,
    route: payload.route,
    brief: payload.brief,
  };
}
