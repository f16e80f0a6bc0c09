// The settings section's checks of a typed key: its form first (nothing malformed reaches the back end),
// then a question to Anthropic's API with it.

import { currentLocaleStrings, type LocaleStrings } from "../../i18n/locale";
import { apiFailure, directClient, directErrorKind, directErrorText, logDirectFailure } from "./directAnswer";

// The vendor's published prefixes.
export const API_KEY_PREFIX = "sk-ant-api03-";
const OAUTH_PREFIX = "sk-ant-oat";
const ADMIN_PREFIX = "sk-ant-admin";
export const KEY_PAGE_URL = "https://console.anthropic.com/settings/keys";

// The section's texts in the page's language.
export function keyTexts(locale: LocaleStrings = currentLocaleStrings()) {
  return {
    title: locale.claudeKeyTitle,
    models: locale.claudeKeyModels,
    connected: locale.claudeKeyConnected,
    notConnected: locale.claudeKeyNotConnected,
    lead: locale.claudeKeyLead,
    stored: locale.claudeKeyTrustStorage,
    direct: locale.claudeKeyTrustDirect,
    billing: locale.claudeKeyTrustBilling,
    verified: locale.claudeKeyVerified,
    replace: locale.claudeKeyReplace,
    remove: locale.claudeKeyRemove,
    removeQuestion: locale.claudeKeyRemoveAsk,
    cancel: locale.claudeKeyCancel,
    confirmRemove: locale.claudeKeyRemoveConfirm,
    showKey: locale.claudeKeyShow,
    hideKey: locale.claudeKeyHide,
    saveKey: locale.claudeKeySave,
    checking: locale.claudeKeyValidating,
    createKey: locale.claudeKeyGetOne,
    oauthToken: locale.claudeKeyOauth,
    adminKey: locale.claudeKeyAdmin,
    notAKey: locale.claudeKeyShape,
    saved: locale.claudeKeySaved,
    removed: locale.claudeKeyRemoved,
    storeFailed: locale.claudeKeyStoreFailed,
    rejected: locale.claudeKeyRejected,
    blocked: locale.claudeKeyForbidden,
    notAccepted: locale.claudeKeyAnthropicSaid,
    checkLater: locale.claudeKeyCheckFailed,
  };
}

export type KeyForm = "ok" | "oauth" | "admin" | "not_key";

const KEY_FORM = new RegExp(`^${API_KEY_PREFIX}[A-Za-z0-9_-]{20,500}$`);

export function checkKeyForm(typed: string): KeyForm {
  const key = typed.trim();
  if (key.startsWith(OAUTH_PREFIX)) return "oauth";
  if (key.startsWith(ADMIN_PREFIX)) return "admin";
  return KEY_FORM.test(key) ? "ok" : "not_key";
}

export function keyFormNotice(form: Exclude<KeyForm, "ok">): string {
  const T = keyTexts();
  return form === "oauth" ? T.oauthToken : form === "admin" ? T.adminKey : T.notAKey;
}

/** The notice for a key Anthropic would not take. */
export function verificationFailureText(err: unknown): string {
  const KEY_TEXTS = keyTexts();
  const kind = directErrorKind(err);
  if (kind === "invalid_key") return KEY_TEXTS.rejected;
  if (kind === "no_permission") return KEY_TEXTS.blocked;
  if (kind === "no_credit" || kind === "rate_limited" || kind === "overloaded" || kind === "offline") return directErrorText(kind);
  const { status, message } = apiFailure(err);
  const known = typeof message === "string" && message.trim() !== "";
  if (status !== undefined && known) return `${KEY_TEXTS.notAccepted} (HTTP ${status}): ${message.trim()}`;
  if (status !== undefined) return `${KEY_TEXTS.checkLater} (HTTP ${status})`;
  return KEY_TEXTS.checkLater;
}

/** Asks Anthropic to list one model with the key; a failure throws what the API said. */
export async function verifyKey(key: string): Promise<void> {
  try {
    await (await directClient(key)).models.list({ limit: 1 });
  } catch (err) {
    logDirectFailure("key check", err);
    throw err;
  }
}

/** The store's failure, as the section shows it. */
export function storeFailureText(err: unknown): string {
  const raw = err instanceof Error ? err.message : typeof err === "string" ? err : "";
  const text = Array.from(raw.trim()).slice(0, 200).join("");
  const failed = keyTexts().storeFailed;
  return text ? `${failed} (${text})` : failed;
}
