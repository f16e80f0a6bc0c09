import { describe, expect, it } from "vitest";
import { LOCALES } from "../i18n/locale";
import { SIGN_IN_ERROR_CODES, SignInStepRequired, signInErrorKind, type SignInErrorCode } from "./signInError";

describe("signInErrorKind", () => {
  const step = (s: string) => new SignInStepRequired(s);
  const cases: [string, unknown, SignInErrorCode][] = [
    ["wrong password", { name: "NotAuthorizedException", message: "Incorrect username or password." }, "wrong_credentials"],
    ["unknown user", { name: "UserNotFoundException", message: "User does not exist." }, "wrong_credentials"],
    [
      "inner cause NotAuthorizedException",
      { name: "AuthError", message: "x", underlyingError: { name: "NotAuthorizedException", message: "no" } },
      "wrong_credentials",
    ],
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

describe("the sign-in error codes", () => {
  it("are nine, each with a text in both languages", () => {
    expect(SIGN_IN_ERROR_CODES).toHaveLength(9);
    for (const table of [LOCALES.en, LOCALES.es]) {
      for (const code of SIGN_IN_ERROR_CODES) expect(table.loginError(code)).not.toBe("");
    }
  });
});
