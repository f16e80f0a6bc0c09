// Only the program's own pages may call the stand-in from a browser: the asset origin of the real
// program and loopback test pages. Anything else gets no CORS headers, so the browser blocks it.

export const APP_ORIGIN = "corvantis-app://localhost";
const LOOPBACK_PAGE = /^http:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d{1,5})?$/;

export const ALLOWED_HEADERS = [
  "content-type",
  "authorization",
  "accept",
  "ngrok-skip-browser-warning",
  "x-standin-scenario",
  "idempotency-key",
  // the sign-in library's calls to the user pool
  "x-amz-target",
  "x-amz-user-agent",
  "amz-sdk-invocation-id",
  "amz-sdk-request",
  "cache-control",
].join(", ");

export function originAllowed(origin) {
  return typeof origin === "string" && (origin === APP_ORIGIN || LOOPBACK_PAGE.test(origin));
}

/** Adds the CORS answer headers; returns false when the request came from a foreign page. */
export function applyCors(req, res) {
  const origin = req.headers.origin;
  res.setHeader("Vary", "Origin");
  if (origin === undefined) return true;
  if (!originAllowed(origin)) return false;
  res.setHeader("Access-Control-Allow-Origin", origin);
  res.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  res.setHeader("Access-Control-Allow-Headers", ALLOWED_HEADERS);
  res.setHeader("Access-Control-Max-Age", "600");
  return true;
}
