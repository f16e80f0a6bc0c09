// The service's speech requests: the transcript of an utterance, the voice configuration and the
// synthesised speech of a text.
import { requireServiceBaseUrl } from "../../service/serviceUrl";

export interface VoiceConfig {
  premium_available?: boolean;
  premium_chunks_per_turn?: number;
  [key: string]: unknown;
}

export type SpeechTier = "standard" | "premium";

const SKIP_WARNING = { "ngrok-skip-browser-warning": "true" };
const ERROR_BODY_CHARS = 200;

export interface VoiceHttp {
  fetch?: typeof fetch;
  baseUrl?: () => string;
}

const fetchOf = (http: VoiceHttp) => http.fetch ?? ((...a: Parameters<typeof fetch>) => fetch(...a));
const baseOf = (http: VoiceHttp) => (http.baseUrl ?? requireServiceBaseUrl)();

/** The recording's type up to its parameters, as the file part is typed. */
export function recordingType(type: string): string {
  return type.split(";")[0].trim() || "audio/webm";
}

/** The transcript of one utterance, trimmed; a failure (not an abort) throws. */
export async function transcribeUtterance(
  p: { audio: Blob; language: string; accessToken: string; signal: AbortSignal },
  http: VoiceHttp = {},
): Promise<string> {
  const form = new FormData();
  form.append("file", new File([p.audio], "utterance.webm", { type: recordingType(p.audio.type) }));
  form.append("language", p.language);
  const res = await fetchOf(http)(`${baseOf(http)}/api/voice/listen`, {
    method: "POST",
    headers: { Authorization: `Bearer ${p.accessToken}`, accept: "application/json", ...SKIP_WARNING },
    body: form,
    signal: p.signal,
  });
  if (!res.ok) throw new Error(`listen HTTP ${res.status}`);
  const body = (await res.json()) as { text?: unknown };
  return typeof body?.text === "string" ? body.text.trim() : "";
}

/** The voice configuration; null when the service does not answer it. */
export async function loadVoiceConfig(accessToken: string, http: VoiceHttp = {}): Promise<VoiceConfig | null> {
  try {
    const res = await fetchOf(http)(`${baseOf(http)}/api/voice/tts-config`, { headers: { ...SKIP_WARNING, Authorization: `Bearer ${accessToken}` } });
    if (!res.ok) return null;
    const body = (await res.json()) as unknown;
    return body && typeof body === "object" ? (body as VoiceConfig) : null;
  } catch {
    return null;
  }
}

export interface SpeakParams {
  text: string;
  accessToken: string | null;
  signal?: AbortSignal;
  clientLocale?: string;
  tier?: SpeechTier;
}

/** The speech of `text` as PCM bytes; a refusal throws "TTS HTTP <status>: <start of the body>". */
export async function speakText(p: SpeakParams, http: VoiceHttp = {}): Promise<ArrayBuffer> {
  const headers: Record<string, string> = { "Content-Type": "application/json", ...SKIP_WARNING };
  if (p.accessToken) headers.Authorization = `Bearer ${p.accessToken}`;
  const body: Record<string, string> = { text: p.text };
  if (p.clientLocale) body.client_locale = p.clientLocale;
  if (p.tier) body.tier = p.tier;
  const res = await fetchOf(http)(`${baseOf(http)}/api/voice/speak`, { method: "POST", headers, body: JSON.stringify(body), signal: p.signal });
  if (!res.ok) {
    const text = await res.text().catch(() => "");
    throw new Error(`TTS HTTP ${res.status}: ${text.slice(0, ERROR_BODY_CHARS)}`);
  }
  return res.arrayBuffer();
}
