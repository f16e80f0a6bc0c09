// The service calls of image and task turns, in the small form the chat screen needs: generating
// a picture and fetching it as an attachment, and handing a task to a background agent.
import type { ChatImage } from "./chatTypes";
import { requireServiceBaseUrl } from "./serviceUrl";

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
    return { message: typeof d.message === "string" ? d.message : code ?? `HTTP ${response.status}`, code };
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
  const response = await fetch(`${requireServiceBaseUrl()}/api/norwenthal/images`, {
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

export interface BackgroundTask {
  id: string;
  status?: string;
  result?: string;
  actions?: unknown[];
  [key: string]: unknown;
}

export interface SubmitAnswer {
  lane?: string;
  task?: BackgroundTask;
  chat_saved?: boolean;
}

export interface BackgroundAgentClient {
  submit(text: string, timing: "now", requestId: string, model: string | null, conversationId: string): Promise<SubmitAnswer>;
  task(id: string): Promise<BackgroundTask>;
}

export function newIdempotencyKey(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return `corv-${crypto.randomUUID()}`;
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return `corv-${Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("")}`;
}

export function createBackgroundAgentClient(accessToken: string | null): BackgroundAgentClient {
  const base = `${requireServiceBaseUrl()}/api/background-agent`;
  const request = async <T>(path: string, init: RequestInit & { key?: string } = {}): Promise<T> => {
    const extra: Record<string, string> = {};
    if (init.body !== undefined) extra["Content-Type"] = "application/json";
    if (init.key) extra["Idempotency-Key"] = init.key;
    const response = await fetch(base + path, { ...init, headers: authHeaders(accessToken, extra) });
    if (!response.ok) {
      const { message, code } = await readDetail(response);
      throw new ServiceCallError("AgentHttpError", response.status, message, code);
    }
    return (await response.json()) as T;
  };
  return {
    submit: (text, _timing, requestId, model, conversationId) => {
      // "now" is the timing without extra members.
      const body: Record<string, unknown> = { instruction: text, client: "desktop" };
      if (model) body.model = model;
      body.conversation_id = conversationId;
      return request<SubmitAnswer>("/tasks", { method: "POST", body: JSON.stringify(body), key: requestId });
    },
    task: (id) => request<BackgroundTask>(`/tasks/${encodeURIComponent(id)}`),
  };
}

export interface HistoryItem {
  id: string;
  title: string;
  preview: string;
}

export async function listConversations(accessToken: string | null): Promise<HistoryItem[]> {
  const response = await fetch(`${requireServiceBaseUrl()}/api/norwenthal/conversations?limit=30`, { headers: authHeaders(accessToken) });
  if (!response.ok) throw new ServiceCallError("HistoryError", response.status, `HTTP ${response.status}`);
  const body = (await response.json()) as { items?: { conversation_id?: unknown; title?: unknown; preview?: unknown }[] };
  return (body.items ?? [])
    .filter((i) => typeof i?.conversation_id === "string")
    .map((i) => ({ id: String(i.conversation_id), title: typeof i.title === "string" ? i.title : "", preview: typeof i.preview === "string" ? i.preview : "" }));
}

export async function loadConversationMessages(accessToken: string | null, id: string): Promise<{ role: "user" | "assistant"; content: string }[]> {
  const response = await fetch(`${requireServiceBaseUrl()}/api/norwenthal/conversations/${encodeURIComponent(id)}/messages?limit=200`, {
    headers: authHeaders(accessToken),
  });
  if (!response.ok) throw new ServiceCallError("HistoryError", response.status, `HTTP ${response.status}`);
  const body = (await response.json()) as { items?: { role?: unknown; content?: unknown }[] };
  return (body.items ?? [])
    .filter((m) => m?.role === "user" || m?.role === "assistant")
    .map((m) => ({ role: m.role as "user" | "assistant", content: typeof m.content === "string" ? m.content : "" }));
}
