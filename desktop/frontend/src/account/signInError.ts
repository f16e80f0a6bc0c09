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

interface ErrorLike {
  name?: unknown;
  message?: unknown;
  cause?: unknown;
  signInStep?: unknown;
  nextStep?: { signInStep?: unknown } | null;
}

/** The failure and up to three levels of its causes, read together. */
function collect(error: unknown): { text: string; step: string | null } {
  const parts: string[] = [];
  let step: string | null = null;
  let current: unknown = error;
  for (let depth = 0; depth <= 3 && current !== undefined && current !== null; depth++) {
    if (typeof current === "string") {
      parts.push(current);
      break;
    }
    if (typeof current !== "object") break;
    const e = current as ErrorLike;
    for (const v of [e.name, e.message]) if (typeof v === "string") parts.push(v);
    const s = typeof e.signInStep === "string" ? e.signInStep : e.nextStep?.signInStep;
    if (step === null && typeof s === "string" && s !== "DONE") step = s;
    current = e.cause;
  }
  return { text: parts.join(" \n ").toLowerCase(), step };
}

export function classifySignInError(error: unknown): SignInErrorCode {
  const { text, step } = collect(error);
  if (step !== null) {
    const s = step.toUpperCase();
    if (s.includes("CONFIRM_SIGN_UP")) return "not_confirmed";
    if (s.includes("RESET_PASSWORD") || s.includes("NEW_PASSWORD")) return "reset_required";
    return "extra_step";
  }
  if (/empty ?sign ?in ?(username|password)|(username|password) (is )?(required|empty)|missing (username|password)/.test(text)) {
    return "missing_fields";
  }
  if (/too ?many|limit ?exceeded|attempts exceeded|throttl/.test(text)) return "too_many";
  if (/user is disabled|userdisabled|account is disabled/.test(text)) return "disabled";
  if (/not ?confirmed/.test(text)) return "not_confirmed";
  if (/password ?reset ?required|reset ?required/.test(text)) return "reset_required";
  if (/notauthorized|incorrect username or password|user ?not ?found|user does not exist|wrong (password|credentials)/.test(text)) {
    return "wrong_credentials";
  }
  if (/network|failed to fetch|load failed|offline|err_internet_disconnected/.test(text)) return "network";
  return "generic";
}
