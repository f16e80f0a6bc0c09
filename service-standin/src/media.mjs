// Speech and media of the stand-in: the transcript of an utterance (scripted, since the stand-in
// recognises nothing), the voice configuration, synthesised speech as PCM (a soft tone, longer for
// longer texts), and video and audio uploads with upload addresses on the stand-in's own origin and
// scripted processing states, so the clients' polling, failures and unavailability can be driven.

export const PCM_RATE = 24_000;
const MS_PER_CHARACTER = 55;
const SHORTEST_SPEECH_MS = 300;

/** Mono 16-bit little-endian PCM of a quiet tone lasting as long as `text` would take to say. */
export function speechPcm(text) {
  const ms = Math.max(SHORTEST_SPEECH_MS, Array.from(text).length * MS_PER_CHARACTER);
  const samples = Math.round((PCM_RATE * ms) / 1000);
  const out = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) out.writeInt16LE(Math.round(2000 * Math.sin((2 * Math.PI * 220 * i) / PCM_RATE)), i * 2);
  return out;
}

const DEFAULT_VIDEO_SCRIPT = [{ status: "processing", transcript_pct: 35 }, { status: "transcript_ready" }, { status: "ready", duration_s: 65 }];
const DEFAULT_AUDIO_SCRIPT = [{ status: "processing" }, { status: "ready", duration_s: 4, text: "Notes from the uploaded recording." }];

/**
 * A scripted answer: {status, ...} is a 200 with that body; {http: 503} (or 400, 404, ...) an error
 * answer with an optional {code}. The last entry repeats.
 */
function next(script) {
  return script.length > 1 ? script.shift() : script[0];
}

function asAnswer(step) {
  if (step.http) return { status: step.http, body: { detail: step.code ? { code: step.code } : "Scripted failure" } };
  return { status: 200, body: step };
}

export class MediaBook {
  constructor() {
    /** Transcripts the next utterances get, in order; then `defaultTranscript`. */
    this.transcripts = [];
    this.defaultTranscript = "What can you do?";
    /** The text of the next direct transcriptions (dictation), in order; then `defaultDictation`. */
    this.dictations = [];
    this.defaultDictation = "Dictated note for the composer.";
    this.ttsConfig = { premium_available: false, premium_chunks_per_turn: 1 };
    /** Every listen post: {language, type, bytes}; every speak post: {text, tier, client_locale}. */
    this.listens = [];
    this.speaks = [];
    this.directs = [];
    /** The scripts new uploads follow (copied at creation); the first request's answer for each kind. */
    this.videoScript = DEFAULT_VIDEO_SCRIPT;
    this.audioScript = DEFAULT_AUDIO_SCRIPT;
    this.unavailable = { video: false, audio: false };
    this.uploads = new Map();
    this.seq = 0;
  }

  /** Answers a request under /api/voice, /api/videos or /api/transcriptions; null for other paths. */
  async answer(method, p, user, raw, baseUrl) {
    if (p === "/api/voice/tts-config" && method === "GET") return { status: 200, body: this.ttsConfig };
    if (p === "/api/voice/listen" && method === "POST") {
      const form = parseMultipart(await raw());
      const file = form.file;
      if (!file) return { status: 422, body: { detail: "file is required" } };
      this.listens.push({ language: form.language?.text ?? "", type: file.type, bytes: file.data.length, filename: file.filename });
      return { status: 200, body: { text: this.transcripts.shift() ?? this.defaultTranscript } };
    }
    if (p === "/api/voice/speak" && method === "POST") {
      const body = JSON.parse((await raw()).toString("utf8") || "{}");
      if (typeof body.text !== "string" || !body.text.trim()) return { status: 422, body: { detail: "text is required" } };
      this.speaks.push({ text: body.text, tier: body.tier ?? null, client_locale: body.client_locale ?? null });
      return { status: 200, bytes: speechPcm(body.text), type: "application/octet-stream" };
    }
    const video = /^\/api\/videos(?:\/([^/]+))?(\/analyze|\/upload-url)?$/.exec(p);
    if (video) return this.#video(method, video, user, raw, baseUrl);
    const audio = /^\/api\/transcriptions(?:\/([^/]+))?(\/run|\/upload-url|\/direct)?$/.exec(p);
    if (audio) return this.#audio(method, p, audio, user, raw, baseUrl);
    return null;
  }

  #create(kind, user, body, baseUrl) {
    const id = `${kind === "video" ? "vid" : "tr"}-${++this.seq}`;
    const script = (kind === "video" ? this.videoScript : this.audioScript).map((s) => ({ ...s }));
    this.uploads.set(id, { kind, user, id, filename: body.filename, mime_type: body.mime_type, size: body.size_bytes, received: null, script });
    return { id, url: `${baseUrl}/uploads/${id}` };
  }

  #own(id, user, kind) {
    const u = this.uploads.get(id);
    return u && u.user === user && u.kind === kind ? u : null;
  }

  async #video(method, [, id, action], user, raw, baseUrl) {
    if (this.unavailable.video) return { status: 404, body: { detail: "Not found" } };
    if (action === "/upload-url" || (id === "upload-url" && !action)) {
      if (method !== "POST") return { status: 405, body: { detail: "Method not allowed" } };
      const body = JSON.parse((await raw()).toString("utf8") || "{}");
      const made = this.#create("video", user, body, baseUrl);
      return { status: 200, body: { video_id: made.id, upload_url: made.url, method: "PUT", headers: { "Content-Type": body.mime_type } } };
    }
    const u = id ? this.#own(decodeURIComponent(id), user, "video") : null;
    if (!u) return { status: 404, body: { detail: "Video not found" } };
    if (action === "/analyze" && method === "POST") {
      if (!u.received) return { status: 409, body: { detail: { code: "video_not_uploaded" } } };
      return { status: 200, body: { status: "processing", video_id: u.id } };
    }
    if (!action && method === "GET") return asAnswer(next(u.script));
    return { status: 405, body: { detail: "Method not allowed" } };
  }

  async #audio(method, p, [, id, action], user, raw, baseUrl) {
    if (p === "/api/transcriptions/direct") {
      if (method !== "POST") return { status: 405, body: { detail: "Method not allowed" } };
      const form = parseMultipart(await raw());
      if (!form.file) return { status: 422, body: { detail: "file is required" } };
      this.directs.push({ language: form.language?.text ?? "", bytes: form.file.data.length, filename: form.file.filename });
      return { status: 200, body: { text: this.dictations.shift() ?? this.defaultDictation } };
    }
    if (this.unavailable.audio) return { status: 404, body: { detail: "Not found" } };
    if (p === "/api/transcriptions/upload-url") {
      if (method !== "POST") return { status: 405, body: { detail: "Method not allowed" } };
      const body = JSON.parse((await raw()).toString("utf8") || "{}");
      const made = this.#create("audio", user, body, baseUrl);
      return { status: 200, body: { transcription_id: made.id, upload_url: made.url } };
    }
    const u = id ? this.#own(decodeURIComponent(id), user, "audio") : null;
    if (!u) return { status: 404, body: { detail: "Transcription not found" } };
    if (action === "/run" && method === "POST") {
      if (!u.received) return { status: 409, body: { detail: { code: "transcription_not_uploaded" } } };
      const body = JSON.parse((await raw()).toString("utf8") || "{}");
      u.language = body.language ?? null;
      return { status: 200, body: { status: "processing" } };
    }
    if (!action && method === "GET") return asAnswer(next(u.script));
    return { status: 405, body: { detail: "Method not allowed" } };
  }

  /** The upload addresses: they carry no token, as a storage service's signed addresses do. */
  async answerUpload(method, p, type, raw) {
    if (method !== "PUT" || !p.startsWith("/uploads/")) return null;
    const bytes = await raw();
    if (!this.receive(decodeURIComponent(p.slice("/uploads/".length)), bytes, type)) return { status: 404, body: { detail: "Not found" } };
    return { status: 200, body: { ok: true } };
  }

  /** A PUT of an upload's bytes to its address; false when the path names no upload. */
  receive(id, bytes, type) {
    const u = this.uploads.get(id);
    if (!u) return false;
    u.received = { bytes: bytes.length, type };
    return true;
  }
}

/** The parts of a multipart form body: name -> {filename, type, data} for files, {text} for fields. */
export function parseMultipart(body) {
  const text = body.toString("latin1");
  const boundary = /^--([^\r\n]+)\r\n/.exec(text)?.[1];
  if (!boundary) return {};
  const parts = {};
  for (const chunk of text.split(`--${boundary}`).slice(1)) {
    if (chunk.startsWith("--")) break;
    const end = chunk.indexOf("\r\n\r\n");
    if (end < 0) continue;
    const head = chunk.slice(0, end);
    const data = Buffer.from(chunk.slice(end + 4, chunk.length - 2), "latin1");
    const name = /name="([^"]*)"/.exec(head)?.[1];
    if (!name) continue;
    const filename = /filename="([^"]*)"/.exec(head)?.[1];
    const type = /content-type:\s*([^\r\n]+)/i.exec(head)?.[1] ?? "";
    parts[name] = filename !== undefined ? { filename, type, data } : { text: data.toString("utf8") };
  }
  return parts;
}
