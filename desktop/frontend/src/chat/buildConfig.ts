// Build switches of the main window's composer.
export const TRAVEL_MODE_OFFERED = true;
// The build carries a map-service token, so map mode is offered.
export const MAP_MODE_OFFERED = true;
export const TOKEN_REFRESH_MS = 30 * 60 * 1000;
// The direct mode (the user's own Anthropic key, straight to the Messages API). Off in this build: no
// key command is called, no direct model can be chosen, every turn goes to the assistant service. The
// back end's CORVANTIS_DIRECT_MODEL build option is the same switch for the content security policy.
export const DIRECT_MODEL_ENABLED = false;
export const isDirectModelEnabled = (): boolean => DIRECT_MODEL_ENABLED;
