// The direct mode's switch reads the build setting as the back end's CMake option does, and is off here.
import { describe, expect, it } from "vitest";
import { buildSwitchOn, isDirectModelEnabled } from "./buildConfig";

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
