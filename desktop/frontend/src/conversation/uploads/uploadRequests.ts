// The service requests of video and audio uploads: JSON requests that renew an expired token once,
// the transfer of the file itself with its progress, and the failure codes the service names.
import { isAbort } from "../../service/chatHttp";
import { serviceBaseUrl } from "../../service/serviceUrl";

export type GetToken = (forceRefresh: boolean) => Promise<string | null>;

export interface UploadHttp {
  fetch?: typeof fetch;
  baseUrl?: () => string;
  /** Sends the file's bytes; resolves with the answer's status (a network failure rejects). */
  transfer?: (p: TransferParams) => Promise<number>;
  /** Waits `ms`, rejecting with an abort when the signal fires. */
  sleep?: (ms: number, signal: AbortSignal) => Promise<void>;
  now?: () => number;
}

export interface TransferParams {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: Blob;
  signal: AbortSignal;
  onProgress(loaded: number, total: number): void;
}

export interface UploadErrorInfo {
  max_bytes?: number;
  max_seconds?: number;
  duration_s?: number;
}

export class UploadError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    readonly info: UploadErrorInfo = {},
  ) {
    super(code);
    this.name = "UploadError";
  }
}

export const SESSION_EXPIRED = "session_expired";
export const NO_SERVICE_ADDRESS = "The assistant service address is not configured";

function finite(v: unknown): number | undefined {
  return typeof v === "number" && Number.isFinite(v) ? v : undefined;
}

/** The code (and, for videos, the limits) a failed answer's body names. */
export function failureOf(body: unknown, status: number, withInfo: boolean): { code: string; info: UploadErrorInfo } {
  const b = (body && typeof body === "object" ? body : {}) as Record<string, unknown>;
  const detail = b.detail;
  const d = (detail && typeof detail === "object" ? detail : {}) as Record<string, unknown>;
  let code = typeof detail === "string" ? detail : typeof d.code === "string" ? d.code : typeof b.code === "string" ? b.code : "";
  const info: UploadErrorInfo = {};
  if (withInfo) {
    for (const key of ["max_bytes", "max_seconds", "duration_s"] as const) {
      const v = finite(d[key]);
      if (v !== undefined) info[key] = v;
    }
    if (!code) code = `HTTP ${status}`;
  }
  return { code, info };
}

export interface JsonRequest {
  method?: string;
  body?: unknown;
  getToken: GetToken;
  signal?: AbortSignal;
  /** Video requests read the limits a refusal names, and name a code-less one by its status. */
  video?: boolean;
}

/** A JSON request to the service with the bearer token; a 401 asks once for a renewed token. */
export async function serviceJsonRequest<T = Record<string, unknown>>(path: string, r: JsonRequest, http: UploadHttp = {}): Promise<T> {
  const base = (http.baseUrl ?? serviceBaseUrl)();
  if (!base) throw new Error(NO_SERVICE_ADDRESS);
  const doFetch = http.fetch ?? ((...a: Parameters<typeof fetch>) => fetch(...a));
  const send = (token: string) =>
    doFetch(`${base}${path}`, {
      method: r.method ?? "GET",
      headers: { accept: "application/json", Authorization: `Bearer ${token}`, ...(r.body !== undefined ? { "Content-Type": "application/json" } : {}) },
      ...(r.body !== undefined ? { body: JSON.stringify(r.body) } : {}),
      signal: r.signal,
    });
  const token = await r.getToken(false);
  if (!token) throw new UploadError(401, SESSION_EXPIRED);
  let res = await send(token);
  if (res.status === 401) {
    const renewed = await r.getToken(true);
    if (!renewed) throw new UploadError(401, SESSION_EXPIRED);
    res = await send(renewed);
  }
  const body = (await res.json().catch(() => null)) as unknown;
  if (!res.ok) {
    const { code, info } = failureOf(body, res.status, r.video === true);
    throw new UploadError(res.status, code, info);
  }
  return (body ?? {}) as T;
}

/** The file's bytes sent with XMLHttpRequest, which reports the progress of what it sends. */
export function xhrTransfer(p: TransferParams): Promise<number> {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open(p.method, p.url);
    for (const [k, v] of Object.entries(p.headers)) xhr.setRequestHeader(k, v);
    xhr.upload.onprogress = (e) => e.lengthComputable && p.onProgress(e.loaded, e.total);
    xhr.onload = () => resolve(xhr.status);
    xhr.onerror = () => reject(new Error("network"));
    xhr.onabort = () => reject(new DOMException("The operation was aborted.", "AbortError"));
    if (p.signal.aborted) return reject(new DOMException("The operation was aborted.", "AbortError"));
    p.signal.addEventListener("abort", () => xhr.abort(), { once: true });
    xhr.send(p.body);
  });
}

export function defaultSleep(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(new DOMException("The operation was aborted.", "AbortError"));
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", onAbort);
      resolve();
    }, ms);
    const onAbort = () => {
      clearTimeout(timer);
      reject(new DOMException("The operation was aborted.", "AbortError"));
    };
    signal.addEventListener("abort", onAbort, { once: true });
  });
}

/** Sends the file to the address the service gave, reporting whole percentages; a refusal or network failure is `failCode`. */
export async function transferFile(http: UploadHttp, p: Omit<TransferParams, "onProgress">, failCode: string, onPercent: (pct: number) => void): Promise<void> {
  let status: number;
  try {
    status = await (http.transfer ?? xhrTransfer)({
      ...p,
      onProgress: (loaded, total) => total > 0 && onPercent(Math.min(100, Math.floor((loaded / total) * 100))),
    });
  } catch (err) {
    if (isAbort(err, p.signal)) throw err;
    throw new UploadError(0, failCode);
  }
  if (status < 200 || status >= 300) throw new UploadError(status, failCode);
}

/** Duration as the video strip shows it: h:mm:ss from one hour on, else m:ss, seconds rounded. */
export function formatDuration(seconds: number): string {
  const total = Math.max(0, Math.round(seconds));
  const h = Math.floor(total / 3600);
  if (h === 0) return formatMinutes(total);
  const m = Math.floor((total % 3600) / 60);
  return `${h}:${String(m).padStart(2, "0")}:${String(total % 60).padStart(2, "0")}`;
}

/** Duration as m:ss, the minutes going on past 60 (the audio strip's form), seconds rounded. */
export function formatMinutes(seconds: number): string {
  const total = Math.max(0, Math.round(seconds));
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, "0")}`;
}
