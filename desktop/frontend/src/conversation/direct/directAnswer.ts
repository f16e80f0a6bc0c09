// One direct turn: the chat so far and the new message, streamed from Anthropic's Messages API with the
// user's own key, without tools. Failures come out as one of the kinds below, with its text.

import type Anthropic from "@anthropic-ai/sdk";
// Only the failure classes are needed to read a failure; the client itself comes with the first request.
import { APIConnectionError, APIError } from "@anthropic-ai/sdk/core/error";
import { currentLocaleStrings, type LocaleStrings } from "../../i18n/locale";
import type { ChatImage } from "../../service/chatTypes";
import type { ChatMessage } from "../records/runState";
import { getClaudeKey } from "./claudeKey";
import type { DirectEffort } from "../settings/directModel";

export const DIRECT_MAX_TOKENS = 64000;
export const DIRECT_HISTORY_MESSAGES = 60;
export const DIRECT_FALLBACK_BETA = "server-side-fallback-2026-07-01";
const NO_FALLBACK_MODEL = "claude-haiku-5-5";
const IMAGE_TYPES = ["image/jpeg", "image/png", "image/gif", "image/webp"] as const;
const API_MESSAGE_CHARS = 240;

export type DirectErrorKind =
  "no_key" | "invalid_key" | "no_permission" | "no_credit" | "rate_limited" | "overloaded" | "offline" | "refused" | "too_large" | "failed";

const ERROR_TEXT_KEYS = {
  no_key: "claudeErrNoKey",
  invalid_key: "claudeErrInvalidKey",
  no_permission: "claudeErrNoPermission",
  no_credit: "claudeErrNoCredit",
  rate_limited: "claudeErrRateLimited",
  overloaded: "claudeErrOverloaded",
  offline: "claudeErrOffline",
  refused: "claudeErrRefused",
  too_large: "claudeErrTooLarge",
  failed: "claudeErrFailed",
} as const satisfies Record<DirectErrorKind, keyof LocaleStrings>;

/** A failure kind's text in the page's language. */
export function directErrorText(kind: DirectErrorKind, locale: LocaleStrings = currentLocaleStrings()): string {
  return locale[ERROR_TEXT_KEYS[kind]];
}

/** The direct mode's own refusals: no key saved, or the model declined. */
export class ClaudeDirectError extends Error {
  readonly kind: "no_key" | "refused";
  constructor(kind: "no_key" | "refused") {
    super(kind);
    this.name = "ClaudeDirectError";
    this.kind = kind;
  }
}

/** Where a direct client talks to: Anthropic's API, or a local stand-in in tests. */
let baseUrlOverride: string | undefined;
export function setDirectApiBaseUrl(url: string | undefined): void {
  baseUrlOverride = url;
}

export async function directClient(apiKey: string): Promise<Anthropic> {
  const { default: Client } = await import("@anthropic-ai/sdk");
  // The page is the client here: the key is the user's own and never leaves this computer otherwise.
  return new Client({ apiKey, baseURL: baseUrlOverride, dangerouslyAllowBrowser: true, maxRetries: 0 });
}

interface ApiFailure {
  status?: number;
  type?: string;
  message?: string;
  requestId?: string;
}

/** What an API failure says, as far as it says anything. */
export function apiFailure(err: unknown): ApiFailure {
  if (err instanceof APIError) {
    const body = (err.error ?? {}) as { error?: { type?: unknown; message?: unknown } };
    const type = err.type ?? (typeof body.error?.type === "string" ? body.error.type : undefined);
    const message = err.apiMessage ?? (typeof body.error?.message === "string" ? body.error.message : undefined);
    return { status: err.status ?? undefined, type: type ?? undefined, message: message ?? undefined, requestId: err.requestID ?? undefined };
  }
  return { message: err instanceof Error ? err.message : undefined };
}

export function directErrorKind(err: unknown): DirectErrorKind {
  if (err instanceof ClaudeDirectError) return err.kind;
  if (err instanceof APIConnectionError) return "offline";
  if (!(err instanceof APIError)) return "failed";
  const { status, type, message } = apiFailure(err);
  if (status === 401 || type === "authentication_error") return "invalid_key";
  if (status === 403 || type === "permission_error") return "no_permission";
  if (status === 402 || type === "billing_error") return "no_credit";
  if ((status === 400 || type === "invalid_request_error") && /credit balance/i.test(message ?? "")) return "no_credit";
  if (status === 429 || type === "rate_limit_error") return "rate_limited";
  if (status === 529 || type === "overloaded_error") return "overloaded";
  if (status === 413 || type === "request_too_large") return "too_large";
  return "failed";
}

function cutApiMessage(message: string): string {
  const text = message.trim();
  const chars = Array.from(text);
  return chars.length > API_MESSAGE_CHARS ? chars.slice(0, API_MESSAGE_CHARS - 1).join("") + "…" : text;
}

/** The answer bubble's text for a failed direct turn. */
export function directFailureText(err: unknown): string {
  const kind = directErrorKind(err);
  const text = directErrorText(kind);
  if (kind !== "failed") return text;
  const message = err instanceof APIError ? apiFailure(err).message : undefined;
  return message && message.trim() ? `${text} (${cutApiMessage(message)})` : text;
}

export function logDirectFailure(label: string, err: unknown): void {
  const { status, type, message, requestId } = apiFailure(err);
  console.warn(`[claude] ${label}`, { status, type, message, requestId });
}

type ContentPart = { type: "text"; text: string } | { type: "image"; source: { type: "base64"; media_type: (typeof IMAGE_TYPES)[number]; data: string } };
export interface DirectMessage {
  role: "user" | "assistant";
  content: string | ContentPart[];
}

/** The conversation as the Messages API takes it: the last 60 messages of the chat, starting with the
 * user's, then the new message. */
export function buildDirectMessages(history: ChatMessage[], text: string, images: ChatImage[], fileText: string): DirectMessage[] {
  let past = history
    .filter((m) => !m.taskCard && m.retryText === undefined)
    .map((m) => ({ role: m.role, content: String(m.content ?? "").trim() }))
    .filter((m) => m.content !== "");
  const last = past[past.length - 1];
  if (last && last.role === "user" && last.content === text) past = past.slice(0, -1);
  past = past.slice(-DIRECT_HISTORY_MESSAGES);
  while (past.length && past[0].role !== "user") past = past.slice(1);
  const parts: ContentPart[] = [];
  for (const image of images) {
    const type = IMAGE_TYPES.find((t) => t === image.mime_type);
    if (type && image.data_base64) parts.push({ type: "image", source: { type: "base64", media_type: type, data: image.data_base64 } });
  }
  if (fileText) parts.push({ type: "text", text: `Attached files:\n\n${fileText}` });
  const attached = parts.length > 0;
  if (attached && text) parts.push({ type: "text", text });
  return [...past, { role: "user", content: attached ? parts : text }];
}

export function directSystemText(locale: string): string {
  return [
    "You are Claude, answering inside the Corvantis desktop app through the user's own Anthropic API key.",
    "You have no tools here: you cannot open files, browse the web or act on the computer.",
    `Reply in the user's language (the app is set to "${locale}").`,
  ].join(" ");
}

export interface DirectAnswerParams {
  model: string;
  effort: DirectEffort;
  locale: string;
  signal: AbortSignal;
  onToken(text: string): void;
  /** The chat so far, and the new message with what is attached to it. */
  messages: ChatMessage[];
  text: string;
  images?: ChatImage[];
  fileText?: string;
}

/** Streams one answer and yields its text. */
export async function streamDirectAnswer(p: DirectAnswerParams): Promise<string> {
  let key: string | null = await getClaudeKey();
  if (!key) throw new ClaudeDirectError("no_key");
  const pending = directClient(key);
  key = null;
  const client = await pending;
  const body: Record<string, unknown> = {
    model: p.model,
    max_tokens: DIRECT_MAX_TOKENS,
    system: directSystemText(p.locale),
    messages: buildDirectMessages(p.messages, p.text, p.images ?? [], p.fileText ?? ""),
    output_config: { effort: p.effort },
  };
  const withFallback = p.model !== NO_FALLBACK_MODEL;
  const onText = (delta: string) => {
    if (delta) p.onToken(delta);
  };
  const stream = withFallback
    ? client.beta.messages.stream({ ...body, betas: [DIRECT_FALLBACK_BETA], fallbacks: "default" } as never, { signal: p.signal }).on("text", onText)
    : client.messages.stream(body as never, { signal: p.signal }).on("text", onText);
  const final = (await stream.finalMessage()) as { stop_reason?: string | null; content: { type: string; text?: string }[] };
  if (final.stop_reason === "refusal") throw new ClaudeDirectError("refused");
  return final.content
    .filter((b) => b.type === "text")
    .map((b) => b.text ?? "")
    .join("");
}
