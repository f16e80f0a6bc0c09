// The user's own data kept by the service: the assistant persona, the memories (with their limits)
// and profile pictures. Pictures are kept in memory and served under an unguessable address without
// a token, as an <img> asks for them. Tests choose failure statuses through `failures`.
import crypto from "node:crypto";

export const PERSONA_DEFAULTS = Object.freeze({
  preferred_name: null,
  greeting: null,
  tone: "default",
  verbosity: "default",
  humor: "default",
  voice_id: null,
  orb_accent: null,
});
const PERSONA_CHOICES = { tone: ["default", "direct", "detailed", "casual", "formal"], verbosity: ["default", "concise", "detailed"], humor: ["default", "light", "none"] };
const PERSONA_TEXTS = { preferred_name: 40, greeting: 140 };
export const MEMORY_LIMIT = 40;
export const MEMORY_MAX_TEXT_CHARS = 280;
const MIN_MEMORY_CHARS = 2;
export const MAX_PICTURE_BYTES = 5 * 1024 * 1024;
const PICTURE_TYPES = new Set(["image/jpeg", "image/png", "image/webp", "image/gif"]);
const AGENT_KEY = /^[A-Za-z0-9_-]{1,64}$/;
export const PICTURE_PREFIX = "/avatars/";

const fail = (status, detail) => ({ status, body: { detail } });

/** A path segment decoded, or null when its percent-encoding is malformed (it names nothing). */
function decodeSegment(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}
const ok = (body) => ({ status: 200, body });

/** The parts of a multipart/form-data body: {name, filename, type, data}. */
export function parseMultipart(contentType, body) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType ?? "");
  if (!/^multipart\/form-data/i.test(contentType ?? "") || !m) return null;
  const boundary = Buffer.from(`--${m[1] ?? m[2].trim()}`);
  const parts = [];
  let at = body.indexOf(boundary);
  while (at >= 0) {
    const start = at + boundary.length;
    if (body.subarray(start, start + 2).toString() === "--") break;
    const next = body.indexOf(boundary, start);
    if (next < 0) break;
    const chunk = body.subarray(start + 2, next - 2);
    const split = chunk.indexOf("\r\n\r\n");
    if (split >= 0) {
      const head = chunk.subarray(0, split).toString("utf8");
      const disposition = /content-disposition:[^\r\n]*/i.exec(head)?.[0] ?? "";
      parts.push({
        name: /\bname="([^"]*)"/.exec(disposition)?.[1] ?? "",
        filename: /\bfilename="([^"]*)"/.exec(disposition)?.[1] ?? null,
        type: /content-type:\s*([^\r\n]+)/i.exec(head)?.[1].trim().toLowerCase() ?? "",
        data: chunk.subarray(split + 4),
      });
    }
    at = next;
  }
  return parts;
}

export class ProfileBook {
  constructor() {
    /** user -> persona */
    this.personas = new Map();
    /** user -> {enabled, memories: [{id, text}], limit, max_text_chars} */
    this.memoryStates = new Map();
    /** picture id -> {type, data, owner, target} */
    this.pictures = new Map();
    /** Every upload, for tests: {user, target ("user" or "agent:<key>"), filename, type, bytes}. */
    this.uploads = [];
    /** operation name ("persona", "memories", "avatar") -> status to answer instead. */
    this.failures = {};
    /** Memory limits given to users not seen yet. */
    this.memoryLimit = MEMORY_LIMIT;
    this.memoryMaxTextChars = MEMORY_MAX_TEXT_CHARS;
  }

  persona(user) {
    return this.personas.get(user) ?? { ...PERSONA_DEFAULTS };
  }

  memoryState(user) {
    let state = this.memoryStates.get(user);
    if (!state) {
      state = { enabled: true, memories: [], limit: this.memoryLimit, max_text_chars: this.memoryMaxTextChars };
      this.memoryStates.set(user, state);
    }
    return state;
  }

  memoriesAnswer(user) {
    const s = this.memoryState(user);
    return { ...s, memories: s.memories.map((m) => ({ ...m })) };
  }

  savePersona(user, body) {
    const next = { ...this.persona(user) };
    for (const [key, max] of Object.entries(PERSONA_TEXTS)) {
      if (!(key in body)) continue;
      const v = body[key];
      if (v !== null && (typeof v !== "string" || v.length > max)) return fail(422, `${key} must be null or a text of at most ${max} characters`);
      next[key] = v === null || v.trim() === "" ? null : v.trim();
    }
    for (const [key, values] of Object.entries(PERSONA_CHOICES)) {
      if (!(key in body)) continue;
      if (!values.includes(body[key])) return fail(422, `${key} must be one of ${values.join(", ")}`);
      next[key] = body[key];
    }
    for (const key of ["voice_id", "orb_accent"]) {
      if (key in body && body[key] !== null && typeof body[key] !== "string") return fail(422, `${key} must be null or a text`);
      if (key in body) next[key] = body[key];
    }
    this.personas.set(user, next);
    return ok(next);
  }

  memoryText(user, body) {
    const { max_text_chars: max } = this.memoryState(user);
    const text = typeof body.text === "string" ? body.text.trim() : null;
    if (text === null || text.length < MIN_MEMORY_CHARS) return { error: fail(422, "memory_too_short") };
    if (text.length > max) return { error: fail(422, "memory_too_long") };
    return { text };
  }

  /** Answers one request under /api/user/; null when the path is not one of these. */
  async answerUser(method, p, user, readJson) {
    if (p === "/api/user/assistant-profile") {
      if (this.failures.persona) return fail(this.failures.persona, "Scripted failure");
      if (method === "GET") return ok(this.persona(user));
      if (method === "PUT") return this.savePersona(user, await readJson());
      return fail(405, "Method not allowed");
    }
    if (p !== "/api/user/memories" && !p.startsWith("/api/user/memories/")) return null;
    if (this.failures.memories) return fail(this.failures.memories, "Scripted failure");
    const state = this.memoryState(user);
    const rest = p.slice("/api/user/memories".length);
    if (rest === "" && method === "GET") return ok(this.memoriesAnswer(user));
    if (rest === "" && method === "POST") {
      const { text, error } = this.memoryText(user, await readJson());
      if (error) return error;
      if (state.memories.length >= state.limit) return fail(409, "memory_limit_reached");
      state.memories.push({ id: `mem-${crypto.randomBytes(6).toString("hex")}`, text });
      return ok(this.memoriesAnswer(user));
    }
    if (rest === "/settings" && method === "PUT") {
      const body = await readJson();
      if (typeof body.enabled !== "boolean") return fail(422, "enabled must be true or false");
      state.enabled = body.enabled;
      return ok(this.memoriesAnswer(user));
    }
    const named = rest.startsWith("/") && rest !== "/settings";
    const id = named ? decodeSegment(rest.slice(1)) : null;
    const index = id === null ? -1 : state.memories.findIndex((m) => m.id === id);
    if (named && (method === "PATCH" || method === "DELETE")) {
      if (index < 0) return fail(404, "memory_not_found");
      if (method === "DELETE") {
        state.memories.splice(index, 1);
        return ok(this.memoriesAnswer(user));
      }
      const { text, error } = this.memoryText(user, await readJson());
      if (error) return error;
      state.memories[index] = { id, text };
      return ok(this.memoriesAnswer(user));
    }
    return fail(405, "Method not allowed");
  }

  /** A profile picture upload (POST /api/avatar/upload or /api/avatar/agent/{key}); null for other paths. */
  answerUpload(method, p, user, contentType, body, baseUrl) {
    let target;
    if (p === "/api/avatar/upload") target = "user";
    else if (p.startsWith("/api/avatar/agent/")) {
      const key = decodeSegment(p.slice("/api/avatar/agent/".length));
      if (key === null) return fail(404, "agent_not_found");
      if (!AGENT_KEY.test(key)) return fail(422, "invalid_agent_key");
      target = `agent:${key}`;
    } else return null;
    if (method !== "POST") return fail(405, "Method not allowed");
    if (this.failures.avatar) return { status: this.failures.avatar, body: this.failures.avatarBody ?? { detail: "Scripted failure" } };
    const file = parseMultipart(contentType, body)?.find((part) => part.name === "file" && part.filename !== null);
    if (!file) return fail(422, "A file field is required");
    if (!PICTURE_TYPES.has(file.type)) return fail(415, "unsupported_image_type");
    if (file.data.length === 0) return fail(422, "image_empty");
    if (file.data.length > MAX_PICTURE_BYTES) return fail(413, "image_too_large");
    const id = crypto.randomBytes(16).toString("hex");
    this.pictures.set(id, { type: file.type, data: file.data, owner: user, target });
    this.uploads.push({ user, target, filename: file.filename, type: file.type, bytes: file.data.length });
    return ok({ url: `${baseUrl}${PICTURE_PREFIX}${id}` });
  }

  /** The stored picture of an address under PICTURE_PREFIX, or null. */
  picture(p) {
    const id = p.slice(PICTURE_PREFIX.length);
    return /^[0-9a-f]{32}$/.test(id) ? (this.pictures.get(id) ?? null) : null;
  }
}
