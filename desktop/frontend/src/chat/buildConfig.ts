// Build switches of the main window's composer.
export const TRAVEL_MODE_OFFERED = true;
// The build carries a map-service token, so map mode is offered.
export const MAP_MODE_OFFERED = true;
export const TOKEN_REFRESH_MS = 30 * 60 * 1000;
