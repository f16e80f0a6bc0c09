// The map service's build settings: its public access token and the style the panel draws with.
export interface MapSettings {
  token: string;
  style: string;
}

export const DEFAULT_MAP_STYLE = "mapbox://styles/mapbox/dark-v11";

export function readMapSettings(env: { VITE_CORVANTIS_MAP_TOKEN?: string; VITE_CORVANTIS_MAP_STYLE?: string }): MapSettings {
  return { token: (env.VITE_CORVANTIS_MAP_TOKEN ?? "").trim(), style: (env.VITE_CORVANTIS_MAP_STYLE ?? "").trim() || DEFAULT_MAP_STYLE };
}

export function mapSettings(): MapSettings {
  return readMapSettings(import.meta.env);
}

// Map mode is offered only when the build carries the map service's token: without it no map is made.
export const MAP_MODE_OFFERED = mapSettings().token !== "";
