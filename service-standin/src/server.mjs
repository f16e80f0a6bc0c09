// The assistant-service stand-in: chat streams, tool results (idempotent per conversation and
// action, with the replay form), cancel and close-task, conversation history, bearer tokens and
// CORS for the program's pages. Behaviour comes from the scenario files.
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
import { chooseScenario, loadScenarios, toolResultAnswer } from "./scenarios.mjs";
import { isFailure, sendFailure, sendJson, sendStream } from "./sse.mjs";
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
const MAX_BODY_BYTES = 16 * 1024 * 1024;
const MAX_ID_CHARS = 128;
// An image turn as the service keeps it: the answer's words and the picture's title (the prompt's start).
const IMAGE_READY_TEXT = "Here’s your image.";
const IMAGE_TITLE_CHARS = 80;

class HttpError extends Error {
  constructor(status, detail) {
    super(detail);
    this.status = status;
  }
}

function readRawBody(req) {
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

async function readBody(req) {
  return (await readRawBody(req)).toString("utf8");
}

async function readJson(req, { emptyIsObject = false } = {}) {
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

function requireId(body, key) {
  const value = body[key];
  if (typeof value !== "string" || value.trim() === "" || value.length > MAX_ID_CHARS) {
    throw new HttpError(422, `${key} must be a non-empty text of at most ${MAX_ID_CHARS} characters`);
  }
  return value;
}

/** The address this request reached, for links to the stand-in's own pictures. */
function ownBaseUrl(req) {
  const host = req.headers.host;
  const local = req.socket.localAddress?.includes(":") ? `[${req.socket.localAddress}]` : req.socket.localAddress;
  return `http://${typeof host === "string" && /^[A-Za-z0-9.\-\[\]:]{1,100}$/.test(host) ? host : `${local}:${req.socket.localPort}`}`;
}

function limitOf(url, fallback, max) {
  const n = Number.parseInt(url.searchParams.get("limit") ?? "", 10);
  return Number.isFinite(n) && n > 0 ? Math.min(n, max) : fallback;
}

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

  // One assistant message per turn, as the user saw it: the text of the chat stream and of every
  // tool-result continuation after it, the documents it streamed and the questions it asked last.
  const turnAnswers = new Map();
  function keepAnswer(user, sessionId, sent, text, { newTurn }) {
    const key = `${user}|${sessionId}`;
    if (newTurn) turnAnswers.delete(key);
    const attachments = [];
    for (const e of sent) {
      if (e?.type === "document_start" && typeof e.doc_id === "string" && !attachments.some((a) => a.id === e.doc_id)) {
        attachments.push({ kind: "document", id: e.doc_id, ...(typeof e.title === "string" && e.title ? { title: e.title } : {}) });
      }
    }
    const asked = sent.filter((e) => e?.type === "questions" && Array.isArray(e.questions)).at(-1);
    if (asked) attachments.push({ kind: "questions", questions: asked.questions });
    if (!text && !attachments.length) return;
    const kept = turnAnswers.get(key);
    if (kept && store.extend(user, sessionId, kept, text, attachments)) return;
    const added = store.append(user, sessionId, { role: "assistant", content: text, attachments });
    if (added) turnAnswers.set(key, added);
  }

  function refused(what) {
    if (!(state.refuseNext[what] > 0)) return false;
    state.refuseNext[what]--;
    return true;
  }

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

  async function chat(req, res, user) {
    const body = await readJson(req);
    const sessionId = requireId(body, "session_id");
    if (typeof body.message !== "string") throw new HttpError(422, "message must be a text");
    const scenario = chooseScenario(scenarios, req.headers["x-standin-scenario"], body.message);
    log(`chat ${sessionId} -> ${scenario.name}`);
    state.chatPosts.push({
      session_id: sessionId,
      message: body.message,
      agent_mode: body.agent_mode === true,
      agent_profile: body.agent_profile ?? null,
      context_span: body.context_span ?? null,
      effort_level: body.effort_level ?? null,
      client_context: body.client_context ?? null,
      file_context: typeof body.file_context === "string" ? body.file_context : null,
      images: Array.isArray(body.images) ? body.images : [],
      from_voice: body.from_voice === true,
      video_ids: Array.isArray(body.video_ids) ? body.video_ids : [],
      transcription_ids: Array.isArray(body.transcription_ids) ? body.transcription_ids : [],
    });
    const answer = scenario.chat;
    if (isFailure(answer)) return sendFailure(res, answer);
    store.ensure(user, sessionId, body.message);
    store.append(user, sessionId, { role: "user", content: body.message });
    const vars = { message: body.message, session_id: sessionId, base_url: ownBaseUrl(req) };
    const events = (answer.events ?? []).map((e) => travel.expand(e));
    const { sent, text } = await sendStream(res, events, { vars, end: answer.end, delayMs: answer.delay_ms });
    for (const event of sent) {
      if (event?.type === "client_action_required" && typeof event.action_id === "string") {
        state.actionScenarios.set(`${user}|${sessionId}|${event.action_id}`, scenario.name);
      }
    }
    keepAnswer(user, sessionId, sent, text, { newTurn: true });
  }

  async function toolResult(req, res, user) {
    const body = await readJson(req);
    const sessionId = requireId(body, "session_id");
    const actionId = requireId(body, "action_id");
    const key = `${user}|${sessionId}|${actionId}`;
    let record = state.toolResults.get(key);
    if (!record) state.toolResults.set(key, (record = { attempts: 0, accepted: null }));
    const attempt = record.attempts++;
    const post = { session_id: sessionId, action_id: actionId, result: body.result ?? null, error: body.error ?? null, status: 200 };
    state.toolResultPosts.push(post);

    // The client retries: a result already taken is answered with the replay of the first answer.
    if (record.accepted) {
      post.status = "replay";
      return sendStream(res, [{ type: "tool_result_replay" }, ...record.accepted, "[DONE]"]);
    }
    const scenario = scenarios.get(state.actionScenarios.get(key)) ?? chooseScenario(scenarios, req.headers["x-standin-scenario"], "");
    const answer = toolResultAnswer(scenario, actionId, attempt);
    log(`tool-result ${sessionId}/${actionId} #${attempt} -> ${scenario.name}`);
    if (isFailure(answer)) {
      post.status = answer.status;
      return sendFailure(res, answer);
    }
    if (answer.replay) {
      post.status = answer.replay;
      return sendStream(res, [{ type: "tool_result_replay" }, { type: `tool_result_${answer.replay}` }, "[DONE]"]);
    }
    const vars = { session_id: sessionId, action_id: actionId };
    const { sent, text } = await sendStream(res, answer.events ?? [], { vars, end: answer.end, delayMs: answer.delay_ms });
    record.accepted = sent.filter((e) => e !== "[DONE]");
    for (const event of sent) {
      if (event?.type === "client_action_required" && typeof event.action_id === "string") {
        state.actionScenarios.set(`${user}|${sessionId}|${event.action_id}`, scenario.name);
      }
    }
    keepAnswer(user, sessionId, sent, text, { newTurn: false });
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
        turnAnswers.delete(`${user}|${body.session_id}`);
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
    if (req.method === "PUT" && p.startsWith("/uploads/")) {
      // Upload addresses carry no token, as a storage service's signed addresses do.
      const bytes = await readRawBody(req);
      if (!media.receive(decodeURIComponent(p.slice("/uploads/".length)), bytes, req.headers["content-type"] ?? "")) throw new HttpError(404, "Not found");
      return sendJson(res, 200, { ok: true });
    }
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
    if (post && p === "/api/chat") return chat(req, res, user);
    if (post && p === "/api/chat/tool-result") return toolResult(req, res, user);
    if (post && p === "/api/chat/tool-result/cancel") {
      const body = await readJson(req);
      state.cancels.push({ session_id: requireId(body, "session_id"), action_id: requireId(body, "action_id") });
      return sendJson(res, 200, { ok: true });
    }
    if (post && p === "/api/chat/close-task") {
      const body = await readJson(req);
      if (refused("closeTask")) throw new HttpError(503, "Service unavailable");
      const sessionId = requireId(body, "session_id");
      if (!store.get(user, sessionId)) throw new HttpError(404, "Conversation not found");
      state.closedTasks.push(sessionId);
      return sendJson(res, 200, { ok: true });
    }
    const history = /^\/api\/norwenthal\/conversations(?:\/([^/]+)(\/messages)?)?$/.exec(p);
    if (history) {
      const id = history[1] === undefined ? null : decodeURIComponent(history[1]);
      if (id === null && req.method === "GET") {
        return sendJson(res, 200, { items: store.list(user, limitOf(url, 30, 100)), nextCursor: null });
      }
      if (id !== null && history[2] && req.method === "GET") {
        const c = store.get(user, id);
        if (!c) throw new HttpError(404, "Conversation not found");
        return sendJson(res, 200, { items: c.messages.slice(-limitOf(url, 200, 1000)) });
      }
      if (id !== null && !history[2] && req.method === "DELETE") {
        if (refused("delete")) throw new HttpError(503, "Service unavailable");
        if (!store.remove(user, id)) throw new HttpError(404, "Conversation not found");
        return sendJson(res, 204);
      }
      throw new HttpError(405, "Method not allowed");
    }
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
