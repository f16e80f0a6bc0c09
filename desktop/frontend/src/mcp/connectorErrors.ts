// How a connector failure is named: the host application is not ready (`HostNotReady`), or the kind
// read from an error's name, code, message and causes (`mcpErrorKind`), and the texts each kind shows
// on the integrations screen and in the chat.

import { CONNECTOR_ERROR_TEXTS, type ErrorForm } from "../i18n/areas/connectors";
import type { LocaleCode } from "../i18n/types";

export type HostNotReadyCode = "not_installed" | "needs_update" | "host_down";
export type McpErrorKind = "not_installed" | "needs_update" | "app_closed" | "bad_address" | "sign_in" | "network" | "generic";
export type { ErrorForm };

const NOT_READY_TEXT: Record<HostNotReadyCode, string> = {
  not_installed: "Install the connector before connecting.",
  needs_update: "Update the connector (needs_update) before connecting.",
  host_down: "Open the host app, then connect again.",
};

export class HostNotReady extends Error {
  readonly code: HostNotReadyCode;
  constructor(code: HostNotReadyCode) {
    super(NOT_READY_TEXT[code]);
    this.name = "HostNotReady";
    this.code = code;
  }
}

export function isHostNotReady(err: unknown): err is HostNotReady {
  return err instanceof Error && err.name === "HostNotReady" && typeof (err as { code?: unknown }).code === "string";
}

function field(value: unknown, key: string): string {
  if (value === null || typeof value !== "object") return "";
  const v = (value as Record<string, unknown>)[key];
  return typeof v === "string" ? v : "";
}

/** The error's name, code and message, then the messages of up to two levels of causes. */
function errorText(err: unknown): string {
  if (typeof err === "string") return err;
  const parts = [field(err, "name"), field(err, "code"), field(err, "message")];
  let cause = err !== null && typeof err === "object" ? (err as { cause?: unknown }).cause : undefined;
  for (let level = 0; level < 2 && cause !== undefined && cause !== null; level++) {
    parts.push(typeof cause === "string" ? cause : field(cause, "message"));
    cause = typeof cause === "object" ? (cause as { cause?: unknown }).cause : undefined;
  }
  return parts.filter(Boolean).join(" ");
}

const NETWORK_PATTERN =
  /connect failed|econnrefused|connection refused|actively refused|os error 10061|no connection could be made|timed out|timeout|etimedout|host_down|open the host app|not running|broken pipe|connection reset|process exited|failed to fetch|network error|networkerror|load failed/i;

export function mcpErrorKind(err: unknown, remote: boolean): McpErrorKind {
  if (isHostNotReady(err)) return err.code === "host_down" ? "app_closed" : err.code;
  const text = errorText(err).toLowerCase();
  if (text.includes("needs_update")) return "needs_update";
  if (/install the connector|not_installed|install_required/.test(text)) return "not_installed";
  if (/only loopback|invalid url|not allowed[\s\S]*url/.test(text)) return "bad_address";
  if (/\b401\b|unauthori[sz]ed|not authorized|token expired|token has expired|sign[- ]?in required/.test(text)) return "sign_in";
  if (NETWORK_PATTERN.test(text)) return remote ? "network" : "app_closed";
  return "generic";
}

export function connectorErrorText(kind: McpErrorKind, app: string, form: ErrorForm, locale: LocaleCode): string {
  // Every kind this side names must have its text: the assignment fails to compile for a kind without one.
  const texts: Readonly<Record<McpErrorKind, (app: string, form: ErrorForm) => string>> = CONNECTOR_ERROR_TEXTS[locale];
  return texts[kind](app, form);
}
