// One video's upload: an address from the service, the file sent there with its progress, then the
// analysis polled until the video is ready, failed or took too long. A service without video uploads
// (404 on the first request) makes them unavailable for the session.
import type { LocaleStrings } from "../../i18n/types";
import { isAbort } from "../../service/chatHttp";
import {
  defaultSleep,
  formatDuration,
  serviceJsonRequest,
  transferFile,
  UploadError,
  type GetToken,
  type UploadErrorInfo,
  type UploadHttp,
} from "./uploadRequests";

export { MAX_VIDEOS, VIDEO_ACCEPT, VIDEO_TYPES, videoType } from "./uploadKinds";

export const VIDEO_POLL_MS = 3_000;
export const UPLOAD_GIVE_UP_MS = 30 * 60_000;

export type VideoStatus = "uploading" | "processing" | "transcript_ready" | "ready" | "failed";

export interface VideoUpload {
  localId: string;
  name: string;
  sizeBytes: number;
  status: VideoStatus;
  progress: number;
  videoId?: string;
  transcriptPct?: number;
  durationS?: number;
  errorCode?: string;
  errorInfo?: UploadErrorInfo;
}

export type UploadOutcome = "ready" | "failed" | "aborted" | "unavailable";

export interface UploadVideoParams {
  file: Blob & { name?: string };
  mimeType: string;
  getToken: GetToken;
  signal: AbortSignal;
  onUpdate(patch: Partial<VideoUpload>): void;
}

/** What a video's answer says of its state; null when it is still being worked on. */
function readState(body: Record<string, unknown>, onUpdate: (p: Partial<VideoUpload>) => void): "ready" | "failed" | null {
  const status = body.status;
  if (status === "ready" || status === "transcript_ready") {
    const duration = typeof body.duration_s === "number" ? body.duration_s : undefined;
    onUpdate({ status, progress: 100, ...(duration !== undefined ? { durationS: duration } : {}) });
    return status === "ready" ? "ready" : null;
  }
  if (status === "failed") {
    onUpdate({ status: "failed", errorCode: typeof body.error === "string" && body.error ? body.error : "video_failed" });
    return "failed";
  }
  const pct = typeof body.transcript_pct === "number" ? Math.round(body.transcript_pct) : 0;
  if (pct > 0) onUpdate({ transcriptPct: pct });
  return null;
}

export async function uploadVideo(p: UploadVideoParams, http: UploadHttp = {}): Promise<UploadOutcome> {
  const { signal, onUpdate } = p;
  const json = <T = Record<string, unknown>>(path: string, method = "GET", body?: unknown) =>
    serviceJsonRequest<T>(path, { method, body, getToken: p.getToken, signal, video: true }, http);
  let step = "address";
  try {
    const made = await json<{ video_id: string; upload_url: string; method?: string; headers?: Record<string, string> }>("/api/videos/upload-url", "POST", {
      filename: p.file.name ?? "video",
      mime_type: p.mimeType,
      size_bytes: p.file.size,
    });
    const id = made.video_id;
    onUpdate({ videoId: id });
    step = "transfer";
    await transferFile(
      http,
      { url: made.upload_url, method: made.method || "PUT", headers: made.headers ?? { "Content-Type": p.mimeType }, body: p.file, signal },
      "video_upload_failed",
      (progress) => onUpdate({ progress }),
    );
    step = "analysis";
    onUpdate({ status: "processing", progress: 100 });
    const first = readState(await json(`/api/videos/${encodeURIComponent(id)}/analyze`, "POST"), onUpdate);
    if (first) return first;
    const now = http.now ?? Date.now;
    const sleep = http.sleep ?? defaultSleep;
    const giveUpAt = now() + UPLOAD_GIVE_UP_MS;
    while (now() < giveUpAt) {
      await sleep(VIDEO_POLL_MS, signal);
      let body: Record<string, unknown>;
      try {
        body = await json(`/api/videos/${encodeURIComponent(id)}`);
      } catch (err) {
        // A busy or unreachable service is asked again at the next tick; a refusal ends the upload.
        if (isAbort(err, signal)) throw err;
        if (!(err instanceof UploadError) || err.status >= 500 || err.status === 0) continue;
        throw err;
      }
      const done = readState(body, onUpdate);
      if (done) return done;
    }
    onUpdate({ status: "failed", errorCode: "video_timeout" });
    return "failed";
  } catch (err) {
    if (isAbort(err, signal)) return "aborted";
    if (step === "address" && err instanceof UploadError && err.status === 404) return "unavailable";
    const code = err instanceof UploadError && err.code ? err.code : step === "transfer" ? "video_upload_failed" : "video_failed";
    onUpdate({ status: "failed", errorCode: code, ...(err instanceof UploadError && Object.keys(err.info).length ? { errorInfo: err.info } : {}) });
    return "failed";
  }
}

const MIB = 1024 * 1024;

/** Why a video failed, in the interface's language. */
export function videoFailureReason(t: LocaleStrings, code: string | undefined, info: UploadErrorInfo = {}): string {
  switch (code) {
    case "video_too_large":
      return t.videoErrTooLarge(info.max_bytes ? `${Math.round(info.max_bytes / MIB)} MB` : undefined);
    case "video_unsupported_type":
      return t.videoErrUnsupported;
    case "video_too_long":
      return t.videoErrTooLong(info.max_seconds ? formatDuration(info.max_seconds) : undefined);
    case "probe_failed":
    case "not_a_video":
      return t.videoErrUnreadable;
    case "video_not_uploaded":
    case "video_upload_failed":
      return t.videoErrUpload;
    case "video_queue_unavailable":
      return t.videoErrQueue;
    case "video_timeout":
      return t.videoErrTimeout;
    case "session_expired":
      return t.sessionExpired;
    default:
      return t.videoErrGeneric;
  }
}

export function videoStateText(t: LocaleStrings, v: VideoUpload): string {
  switch (v.status) {
    case "uploading":
      return t.videoUploading(v.progress);
    case "processing":
      return v.transcriptPct ? t.videoTranscribingPct(v.transcriptPct) : t.videoTranscribing;
    case "transcript_ready":
      return t.videoTranscriptReady;
    case "ready":
      return t.videoReady(v.durationS ? formatDuration(v.durationS) : undefined);
    default:
      return t.videoFailed(videoFailureReason(t, v.errorCode, v.errorInfo));
  }
}
