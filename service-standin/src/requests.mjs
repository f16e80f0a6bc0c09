// What every area of the stand-in reads a request with: bounded bodies, JSON objects, ids, the
// address the request reached, and a failure that carries its HTTP status to the answer.

const MAX_BODY_BYTES = 16 * 1024 * 1024;
const MAX_ID_CHARS = 128;

export class HttpError extends Error {
  constructor(status, detail) {
    super(detail);
    this.status = status;
  }
}

export function readRawBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        reject(new HttpError(413, "Request body too large"));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

export async function readBody(req) {
  return (await readRawBody(req)).toString("utf8");
}

export async function readJson(req, { emptyIsObject = false } = {}) {
  const text = await readBody(req);
  if (emptyIsObject && text.trim() === "") return {};
  try {
    const body = JSON.parse(text);
    if (body === null || typeof body !== "object" || Array.isArray(body)) throw new Error("not an object");
    return body;
  } catch {
    throw new HttpError(400, "Request body must be a JSON object");
  }
}

export function requireId(body, key) {
  const value = body[key];
  if (typeof value !== "string" || value.trim() === "" || value.length > MAX_ID_CHARS) {
    throw new HttpError(422, `${key} must be a non-empty text of at most ${MAX_ID_CHARS} characters`);
  }
  return value;
}

/** The address this request reached, for links to the stand-in's own pictures. */
export function ownBaseUrl(req) {
  const host = req.headers.host;
  const local = req.socket.localAddress?.includes(":") ? `[${req.socket.localAddress}]` : req.socket.localAddress;
  return `http://${typeof host === "string" && /^[A-Za-z0-9.\-\[\]:]{1,100}$/.test(host) ? host : `${local}:${req.socket.localPort}`}`;
}

export function limitOf(url, fallback, max) {
  const n = Number.parseInt(url.searchParams.get("limit") ?? "", 10);
  return Number.isFinite(n) && n > 0 ? Math.min(n, max) : fallback;
}
