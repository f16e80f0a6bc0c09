// The service calls of image turns and history, in the small form the chat screen needs: generating
// a picture and fetching it as an attachment, listing conversations and reading one. Task turns use
// the background agents' client of the account.
import type { ChatImage } from "../service/chatTypes";
import { fetchAnswer } from "../service/chatHttp";
import { requireServiceBaseUrl } from "../service/serviceUrl";

export class ServiceCallError extends Error {
  readonly status: number;
  readonly code?: string;
  constructor(name: string, status: number, message: string, code?: string) {
    super(message);
    this.name = name;
    this.status = status;
    if (code !== undefined) this.code = code;
  }
}

async function readDetail(response: Response): Promise<{ message: string; code?: string }> {
  let body: unknown = null;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  const detail = (body as { detail?: unknown } | null)?.detail;
  if (typeof detail === "string") return { message: detail, code: detail };
  if (detail && typeof detail === "object") {
    const d = detail as { code?: unknown; message?: unknown };
    const code = typeof d.code === "string" ? d.code : undefined;
    return { message: typeof d.message === "string" ? d.message : (code ?? `HTTP ${response.status}`), code };
  }
  return { message: `HTTP ${response.status}` };
}

function authHeaders(token: string | null, extra: Record<string, string> = {}): Record<string, string> {
  const headers: Record<string, string> = { "ngrok-skip-browser-warning": "true", ...extra };
  if (token) headers.Authorization = `Bearer ${token}`;
  return headers;
}

export interface GeneratedImage {
  image_id: string;
  download_url: string;
  [key: string]: unknown;
}

export async function generateImage(p: { accessToken: string | null; prompt: string; sessionId: string; signal?: AbortSignal }): Promise<GeneratedImage> {
  const response = await fetchAnswer(`${requireServiceBaseUrl()}/api/norwenthal/images`, {
    method: "POST",
    headers: authHeaders(p.accessToken, { "Content-Type": "application/json" }),
    // The composer offers no aspect ratio, so the member stays out.
    body: JSON.stringify({ prompt: p.prompt, session_id: p.sessionId }),
    signal: p.signal,
  });
  if (!response.ok) {
    const { message, code } = await readDetail(response);
    throw new ServiceCallError("ImageGenError", response.status, message, code);
  }
  const answer = (await response.json()) as GeneratedImage;
  if (typeof answer?.image_id !== "string" || !answer.image_id) throw new Error("image gen: missing image_id");
  return answer;
}

/** The picture's bytes, with the bearer token (an <img> could not send it). */
export async function fetchImageFile(accessToken: string | null, imageId: string, signal?: AbortSignal): Promise<Blob> {
  const response = await fetch(`${requireServiceBaseUrl()}/api/norwenthal/images/${encodeURIComponent(imageId)}/file`, {
    headers: authHeaders(accessToken, { Accept: "image/png,application/octet-stream,image/*" }),
    signal,
  });
  if (!response.ok) throw new ServiceCallError("ImageGenError", response.status, `HTTP ${response.status}`);
  return response.blob();
}

export function blobToBase64(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = () => reject(reader.error ?? new Error("could not read the file"));
    reader.onload = () => {
      const url = String(reader.result ?? "");
      resolve(url.slice(url.indexOf(",") + 1));
    };
    reader.readAsDataURL(blob);
  });
}

export async function fetchImageAttachment(p: { accessToken: string | null; imageId: string; filename: string }): Promise<ChatImage> {
  const blob = await fetchImageFile(p.accessToken, p.imageId);
  return { filename: p.filename, mime_type: blob.type || "image/png", data_base64: await blobToBase64(blob) };
}
