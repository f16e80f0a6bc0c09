// The assistant-service stand-in: chat streams, tool results (idempotent per conversation and
// action, with the replay form), cancel and close-task, conversation history, bearer tokens and
// CORS for the program's pages. Behaviour comes from the scenario files. Each area answers its own
// routes (`answer(method, path, …)`, null when the route is not its own); createStandin builds the
// areas over the shared books and tries them in order.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { TaskBook } from "./agents.mjs";
import { ConnectorBook } from "./connectors.mjs";
import { mapsAnswer } from "./maps.mjs";
import { SocialBook } from "./social.mjs";
import { applyCors } from "./cors.mjs";
import { ImageBook, PICTURE_PNG } from "./images.mjs";
import { MediaBook } from "./media.mjs";
import { PICTURE_PREFIX, ProfileBook } from "./profiles.mjs";
import { documentExport, documentUrls } from "./documents.mjs";
import { loadScenarios } from "./scenarios.mjs";
import { sendJson } from "./sse.mjs";
import { HttpError, ownBaseUrl, readBody, readJson, readRawBody } from "./requests.mjs";
import { chatDesk } from "./chatDesk.mjs";
import { historyAnswer } from "./historyRoutes.mjs";
import { ConversationStore } from "./store.mjs";
import { PoolError, UserPool } from "./userPool.mjs";
import { CARD_FRAME_HTML, TravelDesk } from "./travel.mjs";
import { UpdateFeed } from "./updateFeed.mjs";
import { UpdateNoticeBook } from "./updateNotices.mjs";
import { minisignKey } from "./updateSigning.mjs";

export const DEFAULT_PORT = 8787;
export const DEFAULT_HOST = "127.0.0.1";
export const DEFAULT_TOKENS = { "dev-token": "dev" };
const MEDIA_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../media");
const MEDIA_NAME = /^[a-z0-9][a-z0-9-]{0,63}\.(svg|png)$/;
const MEDIA_TYPES = { ".svg": "image/svg+xml", ".png": "image/png" };
// An image turn as the service keeps it: the answer's words and the picture's title (the prompt's start).
const IMAGE_READY_TEXT = "Here’s your image.";
const IMAGE_TITLE_CHARS = 80;

/** Tokens from the environment: "token" or "token:user", comma separated. */
export function tokensFromEnv(text) {
  if (!text) return { ...DEFAULT_TOKENS };
  const tokens = {};
  for (const item of text.split(",")) {
    const [token, user] = item.trim().split(":");
    if (token) tokens[token] = user || token;
  }
  return tokens;
}

export function createStandin({ scenarioDir, tokens = DEFAULT_TOKENS, accounts = {}, accessTtlMs, log = () => {}, tls = null, agents = {}, updates = {}, now } = {}) {
  const scenarios = loadScenarios(scenarioDir);
  const store = new ConversationStore();
  const pool = new UserPool({ accounts, accessTtlMs });
  const images = new ImageBook();
  const tasks = new TaskBook(agents);
  const connectors = new ConnectorBook();
  const profiles = new ProfileBook();
  const social = new SocialBook();
  const travel = new TravelDesk(now ? { now } : {});
  const updateNotices = new UpdateNoticeBook();
  // A key of this run alone unless the caller brings one: its secret half never leaves the process.
  const updateFeed = new UpdateFeed({ key: updates.key ?? minisignKey(), version: updates.version ?? null });
  const media = new MediaBook();
  const tokenUsers = new Map(Object.entries(tokens));
  // What tests and the demo can look at afterwards.
  const state = {
    scenarios,
    store,
    pool,
    images,
    tasks,
    /** The MCP catalogue, connector accounts and recorded sync-tools posts. */
    connectors,
    /** Personas, memories and uploaded profile pictures. */
    profiles,
    /** Social drafts, accounts, media, posts and schedules. */
    social,
    /** Flight offers, their prepares, payment sessions and orders. */
    travel,
    /** The desktop program's notices of an offered update. */
    updateNotices,
    /** The download host's release manifest and package: `version` offered (null: none), `key`, `requests`. */
    updateFeed,
    /** Voice requests, video and audio uploads and the scripts they follow. */
    media,
    /** Every POST /api/chat: {session_id, message, authorization}. */
    chatPosts: [],
    /** Every tool-result post: {session_id, action_id, result, error, status}. */
    toolResultPosts: [],
    cancels: [],
    closedTasks: [],
    /** How many of the next deletes and close-task posts to refuse with a 503, for the clients' refusal paths. */
    refuseNext: { delete: 0, closeTask: 0 },
    /** user|session|action -> {attempts, accepted: event list | null} */
    toolResults: new Map(),
    /** user|session|action -> scenario name, from the chat stream that asked for the action. */
    actionScenarios: new Map(),
  };

  function refused(what) {
    if (!(state.refuseNext[what] > 0)) return false;
    state.refuseNext[what]--;
    return true;
  }

  const chat = chatDesk({ scenarios, store, travel, state, log, refused });

  function userOf(req) {
    const header = req.headers.authorization;
    if (typeof header !== "string" || !header.startsWith("Bearer ") || header.length === 7) {
      throw new HttpError(401, "Not authenticated");
    }
    const token = header.slice(7).trim();
    const user = tokenUsers.get(token) ?? pool.userOf(token);
    if (!user) throw new HttpError(401, "Invalid or expired token");
    return user;
  }

  // The pool's calls: one POST per operation, named by the target header, JSON in and out.
  async function userPoolCall(req, res) {
    const target = String(req.headers["x-amz-target"] ?? "");
    const prefix = "AWSCognitoIdentityProviderService.";
    const operation = target.startsWith(prefix) ? target.slice(prefix.length) : "";
    let input;
    try {
      input = JSON.parse(await readBody(req));
    } catch {
      input = null;
    }
    try {
      if (input === null || typeof input !== "object") throw new PoolError("InvalidParameterException", "The body must be a JSON object.");
      const answer = pool.call(operation, input);
      log(`user pool ${operation}`);
      res.writeHead(200, { "content-type": "application/x-amz-json-1.1" }).end(JSON.stringify(answer));
    } catch (err) {
      if (!(err instanceof PoolError)) throw err;
      log(`user pool ${operation}: ${err.type}`);
      res
        .writeHead(err.status, { "content-type": "application/x-amz-json-1.1", "x-amzn-errortype": err.type })
        .end(JSON.stringify({ __type: err.type, message: err.message }));
    }
  }

  async function hosted(req, res, url) {
    if (!req.socket.encrypted) throw new HttpError(403, "The hosted sign-in pages answer over HTTPS only");
    if (req.method === "GET" && url.pathname === "/oauth2/authorize") {
      try {
        res.writeHead(302, { location: pool.authorize(url.searchParams), "cache-control": "no-store" }).end();
      } catch (err) {
        if (!(err instanceof PoolError)) throw err;
        sendJson(res, 400, { error: err.type, error_description: err.message });
      }
      return;
    }
    if (req.method === "POST" && url.pathname === "/oauth2/token") {
      const answer = pool.exchange(new URLSearchParams(await readBody(req)));
      return sendJson(res, answer.status, answer.body);
    }
    throw new HttpError(404, "Not found");
  }


  async function image(req, res, user, p) {
    const parts = p.slice("/api/norwenthal/images".length).split("/").filter(Boolean).map(decodeURIComponent);
    if (req.method === "POST" && parts.length === 0) {
      const body = await readJson(req);
      if (typeof body.prompt === "string" && body.prompt.includes("[image-fail]")) {
        return sendJson(res, 503, { detail: { code: "image_generation_busy", message: "Image generation is busy" } });
      }
      const made = images.create(user, body.prompt, body.session_id);
      if (made.error) throw new HttpError(422, made.error);
      // An image turn is a turn of its conversation: the prompt and the answer holding the picture.
      if (typeof body.session_id === "string" && body.session_id) {
        store.ensure(user, body.session_id, body.prompt);
        store.append(user, body.session_id, { role: "user", content: body.prompt });
        const title = Array.from(body.prompt).slice(0, IMAGE_TITLE_CHARS).join("");
        store.append(user, body.session_id, { role: "assistant", content: IMAGE_READY_TEXT, attachments: [{ kind: "image", id: made.id, title }] });
        chat.forgetAnswer(user, body.session_id);
      }
      const url = `${ownBaseUrl(req)}/api/norwenthal/images/${made.id}/file`;
      return sendJson(res, 200, { image_id: made.id, download_url: url, aspect_ratio: body.aspect_ratio ?? "1:1" });
    }
    const record = parts[0] ? images.get(user, parts[0]) : null;
    if (req.method !== "GET" || !record || parts.length > 2 || (parts.length === 2 && parts[1] !== "file")) {
      throw new HttpError(404, "Image not found");
    }
    if (parts.length === 1) {
      return sendJson(res, 200, { image_id: parts[0], download_url: `${ownBaseUrl(req)}/api/norwenthal/images/${parts[0]}/file` });
    }
    res.writeHead(200, { "content-type": "image/png", "content-length": PICTURE_PNG.length, "cache-control": "no-store" });
    res.end(PICTURE_PNG);
  }

  async function agent(req, res, user, url) {
    const answer = await tasks.answer({
      method: req.method,
      rest: url.pathname.slice("/api/background-agent".length),
      query: url.searchParams,
      user,
      // Cancel, duplicate and the like are posted without a body.
      readJson: () => readJson(req, { emptyIsObject: true }),
      key: req.headers["idempotency-key"],
      saveToChat: (conversation, instruction) => {
        store.ensure(user, conversation, instruction);
        store.append(user, conversation, { role: "user", content: instruction });
        return true;
      },
    });
    if (answer.bytes) {
      res.writeHead(answer.status, { "content-type": answer.type, "content-length": answer.bytes.length }).end(answer.bytes);
      return;
    }
    sendJson(res, answer.status, answer.body);
  }

  async function route(req, res) {
    const url = new URL(req.url ?? "/", "http://standin.invalid");
    const p = url.pathname;
    if (req.method === "GET" && p === "/health") return sendJson(res, 200, { ok: true });
    if (req.method === "GET" && p.startsWith("/media/")) {
      const name = p.slice("/media/".length);
      const file = path.join(MEDIA_DIR, name);
      if (!MEDIA_NAME.test(name) || !fs.existsSync(file)) throw new HttpError(404, "Not found");
      res.writeHead(200, { "content-type": MEDIA_TYPES[path.extname(name)], "cache-control": "no-cache" });
      fs.createReadStream(file).pipe(res);
      return;
    }
    if (req.method === "GET" && p.startsWith(PICTURE_PREFIX)) {
      const picture = profiles.picture(p);
      if (!picture) throw new HttpError(404, "Not found");
      res.writeHead(200, { "content-type": picture.type, "content-length": picture.data.length, "cache-control": "no-cache", "x-content-type-options": "nosniff" }).end(picture.data);
      return;
    }
    if (req.method === "GET" && p.startsWith("/exports/")) {
      // Finished documents, served from the stand-in's own origin without credentials.
      const made = documentExport(p.slice("/exports/".length));
      if (!made) throw new HttpError(404, "Not found");
      return void res.writeHead(200, { "content-type": made.type, "content-length": Buffer.byteLength(made.body), "cache-control": "no-cache" }).end(made.body);
    }
    if (req.method === "GET" && p === "/card-frame.html") {
      // The card vendor's frame: its own origin, framed only by the page.
      return void res.writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-cache" }).end(CARD_FRAME_HTML);
    }
    const release = updateFeed.answer(req.method, p, ownBaseUrl(req));
    if (release) {
      const headers = { "cache-control": "no-store", ...(release.type ? { "content-type": release.type } : {}) };
      return void res.writeHead(release.status, headers).end(release.body);
    }
    if (p === "/user-pool" || p.startsWith("/oauth2/")) {
      // Offline: the pool and its pages are not there (the connection ends without an answer).
      if (pool.offline) return void req.socket.destroy();
      if (p === "/user-pool" && req.method === "POST") return userPoolCall(req, res);
      if (p.startsWith("/oauth2/")) return hosted(req, res, url);
    }
    if (req.method === "GET" && p.startsWith("/social-media/")) {
      const file = social.mediaFile(p.slice("/social-media/".length));
      if (!file) throw new HttpError(404, "Not found");
      return void res.writeHead(200, { "content-type": file.type, "content-length": file.bytes.length, "x-content-type-options": "nosniff" }).end(file.bytes);
    }
    const upload = await media.answerUpload(req.method, p, req.headers["content-type"] ?? "", () => readRawBody(req));
    if (upload) return sendJson(res, upload.status, upload.body);
    if (!p.startsWith("/api/")) throw new HttpError(404, "Not found");
    // The map endpoints take no credentials.
    const map = mapsAnswer(req.method, p, url.searchParams);
    if (map) return sendJson(res, map.status, map.body);
    const user = userOf(req);
    const socialAnswer = await social.answer({
      method: req.method,
      path: p,
      query: url.searchParams,
      user,
      readJson: () => readJson(req, { emptyIsObject: true }),
      readRaw: () => readRawBody(req),
      contentType: req.headers["content-type"],
      base: ownBaseUrl(req),
    });
    if (socialAnswer) return sendJson(res, socialAnswer.status, socialAnswer.body);
    const post = req.method === "POST";
    if (p === "/api/norwenthal/images" || p.startsWith("/api/norwenthal/images/")) return image(req, res, user, p);
    if (req.method === "GET" && p.startsWith("/api/documents/")) {
      const urls = documentUrls(decodeURIComponent(p.slice("/api/documents/".length)), ownBaseUrl(req));
      if (!urls) throw new HttpError(404, "Document not found");
      return sendJson(res, 200, { urls });
    }
    if (p === "/api/background-agent" || p.startsWith("/api/background-agent/")) return agent(req, res, user, url);
    if (p.startsWith("/api/travel/")) {
      const answer = await travel.answer(req.method, p.slice("/api/travel".length), user, () => readJson(req));
      if (answer) return sendJson(res, answer.status, answer.body);
    }
    if (p.startsWith("/api/voice/") || p.startsWith("/api/videos") || p.startsWith("/api/transcriptions")) {
      const answer = await media.answer(req.method, p, user, () => readRawBody(req), ownBaseUrl(req));
      if (answer?.bytes) return void res.writeHead(answer.status, { "content-type": answer.type, "content-length": answer.bytes.length }).end(answer.bytes);
      if (answer) return sendJson(res, answer.status, answer.body);
    }
    if (p.startsWith("/api/avatar/")) {
      const raw = req.method === "POST" ? await readRawBody(req) : Buffer.alloc(0);
      const upload = profiles.answerUpload(req.method, p, user, req.headers["content-type"], raw, ownBaseUrl(req));
      if (upload) return sendJson(res, upload.status, upload.body);
    }
    const notice = await updateNotices.answer(req.method, p, user, () => readJson(req));
    if (notice) return sendJson(res, notice.status, notice.body);
    const own = await profiles.answerUser(req.method, p, user, () => readJson(req));
    if (own) return sendJson(res, own.status, own.body);
    const mcp = await connectors.answer(req.method, p, user, () => readJson(req));
    if (mcp) {
      if (mcp.text !== undefined) return void res.writeHead(mcp.status, { "content-type": "text/plain; charset=utf-8" }).end(mcp.text);
      return sendJson(res, mcp.status, mcp.body);
    }
    const turn = await chat.answer(req.method, p, { user, req, res });
    if (turn) return turn.streamed ? undefined : sendJson(res, turn.status, turn.body);
    const history = historyAnswer(req.method, p, { user, url, store, refused });
    if (history) return sendJson(res, history.status, history.body);
    throw new HttpError(404, "Not found");
  }

  const handle = (req, res) => {
    if (!applyCors(req, res)) {
      sendJson(res, 403, { detail: "Origin not allowed" });
      return;
    }
    if (req.method === "OPTIONS") {
      res.writeHead(204).end();
      return;
    }
    route(req, res).catch((err) => {
      if (res.headersSent) {
        res.destroy();
        return;
      }
      const status = err instanceof HttpError ? err.status : 500;
      if (status === 500) log(`error: ${err?.stack ?? err}`);
      sendJson(res, status, { detail: err instanceof HttpError ? err.message : "Internal error" });
    });
  };
  const server = http.createServer(handle);
  // The hosted sign-in pages are reached as "https://" + host:port: the same port answers TLS too,
  // told apart by the first byte of a connection (22 starts a TLS handshake).
  const secure = tls ? https.createServer(tls, handle) : null;
  const sockets = new Set();
  const front = net.createServer((socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
    socket.once("data", (first) => {
      socket.pause();
      socket.unshift(first);
      (first[0] === 22 && secure ? secure : server).emit("connection", socket);
      process.nextTick(() => socket.resume());
    });
    socket.on("error", () => socket.destroy());
  });
  // Closing ends every connection at once, also the ones a browser opened and never used.
  front.closeAll = () => sockets.forEach((s) => s.destroy());
  return { server, secure, front, state };
}

/** A self-signed certificate for 127.0.0.1 and localhost, made now; only test runs are told to accept it. */
export function makeTestCertificate() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-standin-tls-"));
  try {
    const key = path.join(dir, "key.pem");
    const cert = path.join(dir, "cert.pem");
    execFileSync(
      "openssl",
      ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
        "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", key, "-out", cert],
      { stdio: "ignore" },
    );
    return { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

export async function startStandin({ port = DEFAULT_PORT, host = DEFAULT_HOST, ...options } = {}) {
  const tls = makeTestCertificate();
  const { server, secure, front, state } = createStandin({ ...options, tls });
  await new Promise((resolve, reject) => {
    front.once("error", reject);
    front.listen(port, host, resolve);
  });
  const address = front.address();
  const shownHost = address.family === "IPv6" ? `[${address.address}]` : address.address;
  return {
    url: `http://${shownHost}:${address.port}`,
    port: address.port,
    state,
    server,
    /** The certificate of the hosted pages (PEM), for clients that must trust it. */
    certificate: tls.cert,
    close: () =>
      new Promise((resolve) => {
        front.close(() => resolve());
        front.closeAll();
      }),
  };
}
