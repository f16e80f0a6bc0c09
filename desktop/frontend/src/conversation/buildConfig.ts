// Build switches of the main window's composer.
export { MAP_MODE_OFFERED } from "../rich/maps/mapSettings";

export const TOKEN_REFRESH_MS = 30 * 60 * 1000;
// The direct mode (the user's own Anthropic key, straight to the Messages API). Off unless the build sets
// CORVANTIS_DIRECT_MODEL: then no key command is called, no direct model can be chosen, every turn goes
// to the assistant service. The same setting is the back end's CMake option that opens the content
// security policy to the Messages API; ./dev hands one value to both builds.
export function buildSwitchOn(value: unknown): boolean {
  // CMake's true values, so the two builds read the setting alike.
  return typeof value === "string" && /^(on|yes|y|true|[1-9][0-9]*)$/i.test(value.trim());
}
export const DIRECT_MODEL_ENABLED = buildSwitchOn(import.meta.env.CORVANTIS_DIRECT_MODEL);
export const isDirectModelEnabled = (): boolean => DIRECT_MODEL_ENABLED;
