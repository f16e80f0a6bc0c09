// Sorts a failed password sign-in into the few cases the sign-in screen can explain.

export const SIGN_IN_ERROR_CODES = [
  "wrong_credentials",
  "too_many",
  "not_confirmed",
  "reset_required",
  "disabled",
  "extra_step",
  "network",
  "missing_fields",
  "generic",
] as const;

export type SignInErrorCode = (typeof SIGN_IN_ERROR_CODES)[number];
