// The direct mode's switch reads the build setting as the back end's CMake option does, and is off here.
import { describe, expect, it } from "vitest";
import { buildSwitchOn, isDirectModelEnabled, MAP_MODE_OFFERED } from "./buildConfig";
import { DEFAULT_MAP_STYLE, readMapSettings } from "../rich/maps/mapSettings";

describe("the direct mode's build switch", () => {
  it("is off in a build that does not set it", () => {
    expect(import.meta.env.CORVANTIS_DIRECT_MODEL).toBeUndefined();
    expect(isDirectModelEnabled()).toBe(false);
  });

  it.each([
    ["ON", true],
    ["on", true],
    ["1", true],
    ["TRUE", true],
    ["yes", true],
    ["Y", true],
    ["OFF", false],
    ["0", false],
    ["false", false],
    ["NO", false],
    ["", false],
    ["maybe", false],
    [undefined, false],
  ])("%s reads as %s", (value, on) => {
    expect(buildSwitchOn(value)).toBe(on);
  });
});

describe("the map mode's build setting", () => {
  it("offers map mode only with a map token", () => {
    expect(import.meta.env.VITE_CORVANTIS_MAP_TOKEN).toBeUndefined();
    expect(MAP_MODE_OFFERED).toBe(false);
    expect(readMapSettings({ VITE_CORVANTIS_MAP_TOKEN: " pk.abc " })).toEqual({ token: "pk.abc", style: DEFAULT_MAP_STYLE });
    expect(readMapSettings({ VITE_CORVANTIS_MAP_TOKEN: "", VITE_CORVANTIS_MAP_STYLE: "mapbox://styles/o/s" })).toEqual({
      token: "",
      style: "mapbox://styles/o/s",
    });
  });
});
