// The settings section's checks of a typed key: its form first (nothing malformed reaches the back end),
// then a question to Anthropic's API with it.

import { apiFailure, DIRECT_ERROR_TEXTS, directClient, directErrorKind, logDirectFailure } from "./directAnswer";

// The vendor's published prefixes.
export const API_KEY_PREFIX = "sk-ant-api03-";
const OAUTH_PREFIX = "sk-ant-oat";
const ADMIN_PREFIX = "sk-ant-admin";
export const KEY_PAGE_URL = "https://console.anthropic.com/settings/keys";

export const KEY_TEXTS = {
  title: "Claude with your API key",
  models: "Anthropic · Fable 5.2 · Opus 5.5 · Sonnet 5.5 · Haiku 5.5",
  connected: "Connected",
  notConnected: "Not connected",
  lead: "Use Claude models in Agent with your own Anthropic API key.",
  stored: "Encrypted in Windows Credential Manager on this computer.",
  direct: "Requests go from this computer straight to Anthropic's API, never through Corvantis servers.",
  billing: "Usage is billed to your Anthropic account.",
  verified: "Verified with Anthropic",
  replace: "Replace",
  remove: "Remove",
  removeQuestion: "Claude models will disappear from Agent.",
  cancel: "Cancel",
  confirmRemove: "Yes, remove key",
  showKey: "Show key",
  hideKey: "Hide key",
  saveKey: "Save key",
  checking: "Checking…",
  createKey: "Create a key in the Anthropic Console",
  oauthToken: "This is an Anthropic sign-in token, not an API key. Paste a regular API key (sk-ant-api…).",
  adminKey: "This is an Anthropic admin key. Paste a regular API key (sk-ant-api…).",
  notAKey: "This does not look like an Anthropic API key.",
  saved: "Key verified and saved.",
  removed: "Key removed.",
  storeFailed: "The key could not be saved on this computer.",
  rejected: "Anthropic rejected this key (401): it does not exist, was revoked, or was not copied whole. Copy it again from the Console.",
  blocked: "Anthropic blocked this key (403). Check that its organization and workspace are active.",
  notAccepted: "Anthropic did not accept the key",
  checkLater: "Anthropic could not check the key right now. Try again.",
} as const;

export type KeyForm = "ok" | "oauth" | "admin" | "not_key";

const KEY_FORM = new RegExp(`^${API_KEY_PREFIX}[A-Za-z0-9_-]{20,500}$`);

export function checkKeyForm(typed: string): KeyForm {
  const key = typed.trim();
  if (key.startsWith(OAUTH_PREFIX)) return "oauth";
  if (key.startsWith(ADMIN_PREFIX)) return "admin";
  return KEY_FORM.test(key) ? "ok" : "not_key";
}

export function keyFormNotice(form: Exclude<KeyForm, "ok">): string {
  return form === "oauth" ? KEY_TEXTS.oauthToken : form === "admin" ? KEY_TEXTS.adminKey : KEY_TEXTS.notAKey;
}

/** The notice for a key Anthropic would not take. */
export function verificationFailureText(err: unknown): string {
  const kind = directErrorKind(err);
  if (kind === "invalid_key") return KEY_TEXTS.rejected;
  if (kind === "no_permission") return KEY_TEXTS.blocked;
  if (kind === "no_credit" || kind === "rate_limited" || kind === "overloaded" || kind === "offline") return DIRECT_ERROR_TEXTS[kind];
  const { status, message } = apiFailure(err);
  const known = typeof message === "string" && message.trim() !== "";
  if (status !== undefined && known) return `${KEY_TEXTS.notAccepted} (HTTP ${status}): ${message.trim()}`;
  if (status !== undefined) return `${KEY_TEXTS.checkLater} (HTTP ${status})`;
  return KEY_TEXTS.checkLater;
}

/** Asks Anthropic to list one model with the key; a failure throws what the API said. */
export async function verifyKey(key: string): Promise<void> {
  try {
    await directClient(key).models.list({ limit: 1 });
  } catch (err) {
    logDirectFailure("key check", err);
    throw err;
  }
}

/** The store's failure, as the section shows it. */
export function storeFailureText(err: unknown): string {
  const raw = err instanceof Error ? err.message : typeof err === "string" ? err : "";
  const text = Array.from(raw.trim()).slice(0, 200).join("");
  return text ? `${KEY_TEXTS.storeFailed} (${text})` : KEY_TEXTS.storeFailed;
}
