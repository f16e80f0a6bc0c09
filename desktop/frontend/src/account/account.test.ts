import { describe, expect, it } from "vitest";
import { clampImageOffset, coverScale, cropGeometry } from "./imageCrop";
import { SignInStepRequired, signInErrorKind, type SignInErrorCode } from "./signInError";

describe("crop arithmetic", () => {
  it.each([
    [[1000, 500, 200, 200], 0.4],
    [[500, 1000, 300, 200], 0.6],
    [[0, 500, 200, 200], 1],
    [[1000, 500, -1, 200], 1],
  ])("coverScale%j = %s", (args, expected) => {
    expect(coverScale(...(args as [number, number, number, number]))).toBeCloseTo(expected);
  });

  it("keeps the frame covered by clamping the offset", () => {
    // 1000x500 image in a 200x200 frame: s = 0.4, image 400x200, so x within ±100 and y fixed at 0.
    expect(clampImageOffset(500, -30, 1, 1000, 500, 200, 200)).toEqual({ x: 100, y: 0 });
    // Zoom 2: image 800x400, x within ±300, y within ±100; a zoom below 1 counts as 1.
    expect(clampImageOffset(-999, 150, 2, 1000, 500, 200, 200)).toEqual({ x: -300, y: 100 });
    expect(clampImageOffset(20, 20, 0.5, 1000, 500, 200, 200)).toEqual({ x: 20, y: 0 });
  });

  it.each([
    ["whole 3240x2160 image scaled to 2160x1440", { imageWidth: 3240, imageHeight: 2160, frameWidth: 300, frameHeight: 200, translateX: 0, translateY: 0, userScale: 1 },
      { sx: 0, sy: 0, sw: 3240, sh: 2160, outputWidth: 2160, outputHeight: 1440 }],
    ["zoom 2 moved right by 50 frame pixels", { imageWidth: 1000, imageHeight: 500, frameWidth: 200, frameHeight: 200, translateX: 50, translateY: 0, userScale: 2 },
      { sx: 313, sy: 125, sw: 250, sh: 250, outputWidth: 250, outputHeight: 250 }],
    ["offset past the edge clamps to the image", { imageWidth: 100, imageHeight: 100, frameWidth: 100, frameHeight: 100, translateX: 500, translateY: -500, userScale: 1 },
      { sx: 0, sy: 99, sw: 100, sh: 1, outputWidth: 100, outputHeight: 1 }],
    ["given output size wins", { imageWidth: 3000, imageHeight: 3000, frameWidth: 100, frameHeight: 100, translateX: 0, translateY: 0, userScale: 1, outputWidth: 512, outputHeight: 512 },
      { sx: 0, sy: 0, sw: 3000, sh: 3000, outputWidth: 512, outputHeight: 512 }],
  ])("%s", (_name, request, expected) => {
    expect(cropGeometry(request)).toEqual(expected);
  });
});

describe("signInErrorKind", () => {
  const step = (s: string) => new SignInStepRequired(s);
  const cases: [string, unknown, SignInErrorCode][] = [
    ["wrong password", { name: "NotAuthorizedException", message: "Incorrect username or password." }, "wrong_credentials"],
    ["unknown user", { name: "UserNotFoundException", message: "User does not exist." }, "wrong_credentials"],
    ["inner cause NotAuthorizedException", { name: "AuthError", message: "x", underlyingError: { name: "NotAuthorizedException", message: "no" } }, "wrong_credentials"],
    ["too many attempts, read before wrong credentials", { name: "NotAuthorizedException", message: "Password attempts exceeded" }, "too_many"],
    ["rate limit by name", { name: "TooManyRequestsException", message: "slow down" }, "too_many"],
    ["disabled user", { name: "NotAuthorizedException", message: "User is disabled." }, "disabled"],
    ["unconfirmed", { name: "UserNotConfirmedException", message: "User is not confirmed." }, "not_confirmed"],
    ["reset required", { name: "PasswordResetRequiredException", message: "Password reset required for the user" }, "reset_required"],
    ["empty user name", { name: "EmptySignInUsername", message: "username is required to signIn" }, "missing_fields"],
    ["empty password", { name: "EmptySignInPassword", message: "password is required to signIn" }, "missing_fields"],
    ["network two causes deep", { name: "Error", message: "sign-in failed", cause: { cause: new TypeError("Failed to fetch") } }, "network"],
    ["network three causes deep is not read", { message: "x", cause: { cause: { cause: { name: "NetworkError" } } } }, "generic"],
    ["network error as two words", new Error("a Network error happened"), "network"],
    ["networking is not a network error", new Error("networking errors"), "generic"],
    ["step: confirm sign-up", step("CONFIRM_SIGN_UP"), "not_confirmed"],
    ["step: new password", step("CONFIRM_SIGN_IN_WITH_NEW_PASSWORD_REQUIRED"), "reset_required"],
    ["step: reset password", step("RESET_PASSWORD"), "reset_required"],
    ["step: one-time code", step("CONFIRM_SIGN_IN_WITH_TOTP_CODE"), "extra_step"],
    ["anything else", new Error("boom"), "generic"],
    ["not an error at all", null, "generic"],
  ];
  it.each(cases)("%s", (_name, error, expected) => {
    expect(signInErrorKind(error)).toBe(expected);
  });
});
