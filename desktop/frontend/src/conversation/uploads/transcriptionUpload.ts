// One audio file's upload for its transcript, and the direct transcription of a short dictation.
import type { LocaleStrings } from "../../i18n/types";
import { isAbort } from "../../service/chatHttp";
import { serviceBaseUrl } from "../../service/serviceUrl";
import {
  defaultSleep,
  formatMinutes,
  NO_SERVICE_ADDRESS,
  serviceJsonRequest,
  SESSION_EXPIRED,
  transferFile,
  UploadError,
  type GetToken,
  type UploadHttp,
} from "./uploadRequests";
import { UPLOAD_GIVE_UP_MS, type UploadOutcome } from "./videoUpload";

export { AUDIO_ACCEPT, AUDIO_TYPES, audioType, DIRECT_TRANSCRIPTION_MAX_BYTES, MAX_TRANSCRIPTIONS } from "./uploadKinds";

export const AUDIO_POLL_MS = 500;

export type TranscriptionStatus = "uploading" | "processing" | "ready" | "failed";

export interface TranscriptionUpload {
  localId: string;
  name: string;
  sizeBytes: number;
  status: TranscriptionStatus;
  progress: number;
  transcriptionId?: string;
  durationS?: number;
  errorCode?: string;
  text?: string;
  source: "file" | "recording";
}

export interface UploadTranscriptionParams {
  file: Blob & { name?: string };
  mimeType: string;
  language: string;
  getToken: GetToken;
  signal: AbortSignal;
  onUpdate(patch: Partial<TranscriptionUpload>): void;
}

type Answer = { status?: unknown; duration_s?: unknown; error?: unknown; text?: unknown };

function finished(body: Answer, onUpdate: (p: Partial<TranscriptionUpload>) => void): "ready" | "failed" | null {
  if (body.status !== "ready" && body.status !== "failed") return null;
  onUpdate({
    status: body.status,
    ...(typeof body.duration_s === "number" ? { durationS: body.duration_s } : {}),
    ...(body.status === "failed" ? { errorCode: typeof body.error === "string" && body.error ? body.error : "transcription_failed" } : {}),
    ...(typeof body.text === "string" ? { text: body.text } : {}),
  });
  return body.status;
}

export async function uploadTranscription(p: UploadTranscriptionParams, http: UploadHttp = {}): Promise<UploadOutcome> {
  const { signal, onUpdate } = p;
  const json = <T = Answer>(path: string, method = "GET", body?: unknown) => serviceJsonRequest<T>(path, { method, body, getToken: p.getToken, signal }, http);
  let transferring = false;
  try {
    const made = await json<{ transcription_id: string; upload_url: string }>("/api/transcriptions/upload-url", "POST", {
      filename: p.file.name ?? "audio",
      mime_type: p.mimeType,
      size_bytes: p.file.size,
    });
    const id = made.transcription_id;
    onUpdate({ transcriptionId: id });
    transferring = true;
    await transferFile(
      http,
      { url: made.upload_url, method: "PUT", headers: { "Content-Type": p.mimeType }, body: p.file, signal },
      "transcription_upload_failed",
      (progress) => onUpdate({ progress }),
    );
    transferring = false;
    onUpdate({ status: "processing", progress: 100 });
    const path = `/api/transcriptions/${encodeURIComponent(id)}`;
    const first = finished(await json(`${path}/run`, "POST", { language: p.language }), onUpdate);
    if (first) return first;
    const now = http.now ?? Date.now;
    const sleep = http.sleep ?? defaultSleep;
    const giveUpAt = now() + UPLOAD_GIVE_UP_MS;
    while (now() < giveUpAt) {
      const done = finished(await json(path), onUpdate);
      if (done) return done;
      await sleep(AUDIO_POLL_MS, signal);
    }
    onUpdate({ status: "failed", errorCode: "transcription_timeout" });
    return "failed";
  } catch (err) {
    if (isAbort(err, signal)) return "aborted";
    if (err instanceof UploadError && err.status === 404) return "unavailable";
    const code = err instanceof UploadError && err.code ? err.code : transferring ? "transcription_upload_failed" : "transcription_failed";
    onUpdate({ status: "failed", errorCode: code });
    return "failed";
  }
}

/** The text of a short recording, trimmed; a 401 renews the token once. Failures throw an UploadError. */
export async function transcribeDirect(file: Blob & { name?: string }, getToken: GetToken, language: string, http: UploadHttp = {}): Promise<string> {
  const base = (http.baseUrl ?? serviceBaseUrl)();
  if (!base) throw new Error(NO_SERVICE_ADDRESS);
  const doFetch = http.fetch ?? ((...a: Parameters<typeof fetch>) => fetch(...a));
  const send = (token: string) => {
    const form = new FormData();
    form.append("file", file, file.name ?? "recording.webm");
    form.append("language", language);
    return doFetch(`${base}/api/transcriptions/direct`, {
      method: "POST",
      headers: { accept: "application/json", Authorization: `Bearer ${token}` },
      body: form,
    });
  };
  const token = await getToken(false);
  if (!token) throw new UploadError(401, SESSION_EXPIRED);
  let res = await send(token);
  if (res.status === 401) {
    const renewed = await getToken(true);
    if (!renewed) throw new UploadError(401, SESSION_EXPIRED);
    res = await send(renewed);
  }
  const body = (await res.json().catch(() => null)) as Record<string, unknown> | null;
  if (!res.ok) {
    const detail = body?.detail;
    const code =
      typeof detail === "string"
        ? detail
        : typeof (detail as { code?: unknown })?.code === "string"
          ? (detail as { code: string }).code
          : String(body?.code ?? "");
    throw new UploadError(res.status, code);
  }
  return typeof body?.text === "string" ? body.text.trim() : "";
}

/** Why an audio upload failed, in the interface's language. */
export function transcriptionFailureReason(t: LocaleStrings, code: string | undefined): string {
  switch (code) {
    case "transcription_unreadable":
    case "transcription_no_audio":
    case "transcription_unsupported_type":
      return t.transcriptionErrUnreadable;
    case "transcription_upload_failed":
    case "transcription_not_uploaded":
      return t.transcriptionErrUpload;
    case "transcription_no_speech":
      return t.transcriptionErrNoSpeech;
    case "transcription_queue_unavailable":
    case "enqueue_failed":
      return t.transcriptionErrQueue;
    case "transcription_too_long":
    case "transcription_too_large":
      return t.transcriptionErrTooLong;
    case SESSION_EXPIRED:
      return t.sessionExpired;
    default:
      return t.transcriptionErrGeneric;
  }
}

export function transcriptionStateText(t: LocaleStrings, x: TranscriptionUpload): string {
  switch (x.status) {
    case "uploading":
      return t.transcriptionUploading(x.progress);
    case "ready":
      return t.transcriptionReady(x.durationS ? formatMinutes(x.durationS) : undefined);
    case "failed":
      return t.transcriptionFailed(transcriptionFailureReason(t, x.errorCode));
    default:
      return t.transcriptionProcessing;
  }
}
