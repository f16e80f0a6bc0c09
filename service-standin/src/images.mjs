// Generated pictures: a prompt in, an id and an address out; the file is a small drawing that
// shows the prompt, so a person can see which request it answers.
import crypto from "node:crypto";

const MAX_PROMPT_CHARS = 4000;

function escapeXml(text) {
  return text.replace(/[<>&"']/g, (c) => ({ "<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;", "'": "&apos;" })[c]);
}

export function pictureOf(prompt) {
  const caption = escapeXml(prompt.replace(/\s+/g, " ").trim().slice(0, 60));
  return `<svg xmlns="http://www.w3.org/2000/svg" width="512" height="320" viewBox="0 0 512 320">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#6d5efc"/><stop offset="1" stop-color="#17c3b2"/></linearGradient></defs>
<rect width="512" height="320" rx="18" fill="url(#g)"/>
<circle cx="400" cy="90" r="46" fill="#ffffff" fill-opacity="0.35"/>
<path d="M0 260 L140 150 L250 240 L340 180 L512 280 L512 320 L0 320 Z" fill="#0d0d11" fill-opacity="0.35"/>
<text x="24" y="300" font-family="sans-serif" font-size="18" fill="#ffffff">${caption}</text>
</svg>`;
}

export class ImageBook {
  constructor() {
    /** user|id -> {prompt, session_id} */
    this.images = new Map();
  }

  /** The new image record, or an error text for a bad prompt. */
  create(user, prompt, sessionId) {
    if (typeof prompt !== "string" || prompt.trim() === "") return { error: "prompt must be a non-empty text" };
    if (prompt.length > MAX_PROMPT_CHARS) return { error: `prompt must be at most ${MAX_PROMPT_CHARS} characters` };
    const id = `img-${crypto.randomBytes(8).toString("hex")}`;
    this.images.set(`${user}|${id}`, { prompt, session_id: typeof sessionId === "string" ? sessionId : null });
    return { id };
  }

  get(user, id) {
    return this.images.get(`${user}|${id}`) ?? null;
  }
}
