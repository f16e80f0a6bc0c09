// The MCP host: started by the desktop program with MCP_HOST_PORT and MCP_HOST_TOKEN, it serves the
// program's host interface on 127.0.0.1 and keeps the live MCP sessions and connector accounts.
//
// Only the program may use it: every request must carry the per-run secret the program put in our
// environment, name 127.0.0.1:<port> as its Host (no DNS rebinding) and carry no Origin (no web page).
// No CORS headers are ever sent. Tokens, headers, bodies and environment values are never logged.
import http from "node:http";
import { readFileSync } from "node:fs";
import { timingSafeEqual } from "node:crypto";
import { AccountStore, SignInCallbacks, openInBrowser } from "./accounts.mjs";
import { RequestError, Sessions, readConnectConfig } from "./sessions.mjs";

export const TOKEN_HEADER = "x-corvantis-host-token";
const MAX_BODY_BYTES = 64 * 1024 * 1024;
const EXIT_WAIT_MS = 2_000;

function log(line) {
  // Server ids and error texts come from outside: one log entry stays one line.
  process.stdout.write(`${new Date().toISOString()} ${String(line).replace(/[\u0000-\u001f\u007f]/g, "?")}\n`);
}

// "fetch failed" alone does not say why; its cause does.
function errorText(error) {
  const text = error?.message || String(error);
  const cause = error?.cause;
  return text === "fetch failed" && cause ? `${text}: ${cause.code ?? cause.message}` : text;
}

const port = Number(process.env.MCP_HOST_PORT);
const secret = Buffer.from(process.env.MCP_HOST_TOKEN ?? "", "utf8");
// Children started for stdio servers must never see the secret.
delete process.env.MCP_HOST_TOKEN;
if (!Number.isInteger(port) || port <= 0 || port > 65535) {
  log("MCP_HOST_PORT is not a port number; the host cannot start");
  process.exit(2);
}
if (secret.length === 0) {
  log("MCP_HOST_TOKEN is not set; the host refuses to start without it");
  process.exit(2);
}
const expectedHost = `127.0.0.1:${port}`;

function hasSecret(req) {
  const given = Buffer.from(String(req.headers[TOKEN_HEADER] ?? ""), "utf8");
  return given.length === secret.length && timingSafeEqual(given, secret);
}

// How many header lines carry this (lower-case) name. Node keeps only the first Host of several, so
// the count comes from the raw headers.
function headerCount(req, name) {
  let count = 0;
  for (let i = 0; i < req.rawHeaders.length; i += 2) if (req.rawHeaders[i].toLowerCase() === name) count++;
  return count;
}

// Why a request is refused before it is read, or null. A second Host line could be the one another
// party reads, so more than one is refused outright.
function refusal(req) {
  if (req.headers.origin !== undefined || headerCount(req, "origin") > 0) return "forbidden: requests from web pages are not accepted";
  if (headerCount(req, "host") !== 1 || req.headers.host !== expectedHost) return "forbidden: wrong Host";
  if (!hasSecret(req)) return "forbidden: missing or wrong host token";
  return null;
}

function send(res, status, value) {
  const body = Buffer.from(JSON.stringify(value), "utf8");
  res.writeHead(status, {
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": body.length,
    "Cache-Control": "no-store",
    Connection: "close",
  });
  res.end(body);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        reject(new RequestError(413, "request body too large"));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    req.on("error", reject);
  });
}

function parseBody(text) {
  if (text.trim() === "") return {};
  let value;
  try {
    value = JSON.parse(text);
  } catch (e) {
    throw new RequestError(400, `body is not JSON: ${e.message}`);
  }
  if (value === null || typeof value !== "object" || Array.isArray(value))
    throw new RequestError(400, "body must be a JSON object");
  return value;
}

function serverIdOf(body) {
  if (typeof body.serverId !== "string" || body.serverId === "") throw new RequestError(400, "serverId is required");
  return body.serverId;
}

const accounts = new AccountStore();
const callbacks = new SignInCallbacks();
const sessions = new Sessions({ accounts, callbacks, openBrowser: (url) => openInBrowser(url, log), log });
let stopping = false;

// The program starts us as the leader of a process group of our own, and every stdio server we start
// stays in it. Started any other way, the group is our caller's and is none of our business.
function leadsOwnGroup() {
  try {
    const stat = readFileSync("/proc/self/stat", "utf8");
    const [, , pgrp] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(pgrp) === process.pid;
  } catch {
    return false;
  }
}

// Servers that ignore their input closing, or are still closing when time runs out, must not outlive
// the host: the whole group ends with it (the host included, so this does not return).
function exit() {
  if (leadsOwnGroup()) {
    try {
      process.kill(-process.pid, "SIGKILL");
    } catch {
      // nothing left to end
    }
  }
  process.exit(0);
}

async function stop() {
  if (stopping) return;
  stopping = true;
  log("shutting down");
  const late = setTimeout(exit, EXIT_WAIT_MS);
  await sessions.closeAll().catch(() => {});
  clearTimeout(late);
  exit();
}

const routes = {
  "/connect": (body) => sessions.connect(serverIdOf(body), readConnectConfig(body)),
  "/call": (body) => {
    const serverId = serverIdOf(body);
    if (typeof body.tool !== "string" || body.tool === "") throw new RequestError(400, "tool is required");
    const args = body.arguments ?? {};
    if (args === null || typeof args !== "object" || Array.isArray(args))
      throw new RequestError(400, "arguments must be an object");
    return sessions.call(serverId, body.tool, args);
  },
  "/tools": (body) => sessions.tools(serverIdOf(body)),
  "/disconnect": (body) => sessions.disconnect(serverIdOf(body)),
  "/export-account": (body) => accounts.exportAccount(serverIdOf(body)),
  "/forget-account": (body) => {
    accounts.forget(serverIdOf(body));
    return { ok: true };
  },
  "/shutdown": () => ({ ok: true }),
};

async function handle(req, res) {
  const started = Date.now();
  // Only the path is logged: the body may hold arguments, headers or tokens.
  const path = (req.url ?? "").split("?")[0];
  const done = (status, value) => {
    send(res, status, value);
    log(`${req.method} ${routes[path] ? path : "(unknown path)"} ${status} ${Date.now() - started} ms`);
  };
  const refused = refusal(req);
  if (refused) {
    req.resume();
    return done(403, { ok: false, error: refused });
  }
  // The program sends a request without a body as GET.
  if (req.method !== "POST" && req.method !== "GET") {
    req.resume();
    return done(405, { ok: false, error: `method ${req.method} not allowed` });
  }
  const route = routes[path];
  if (!route) {
    req.resume();
    return done(404, { ok: false, error: `unknown path ${path}` });
  }
  try {
    const body = parseBody(await readBody(req));
    const answer = await route(body);
    if (path === "/shutdown") res.once("close", stop);
    done(200, answer);
  } catch (error) {
    if (error instanceof RequestError) return done(error.status, { ok: false, error: error.message });
    done(200, { ok: false, error: errorText(error) });
  }
}

const server = http.createServer((req, res) => {
  handle(req, res).catch((error) => {
    log(`request failed: ${error?.message}`);
    if (!res.headersSent) send(res, 500, { ok: false, error: "internal error" });
  });
});
// A /call may legitimately take minutes; the program's own socket limit governs it.
server.requestTimeout = 0;
server.on("error", (error) => {
  log(`cannot serve on ${expectedHost}: ${error.message}`);
  process.exit(1);
});
server.listen(port, "127.0.0.1", () => log(`mcp-host listening on ${expectedHost}`));

process.on("SIGTERM", stop);
process.on("SIGINT", stop);
process.on("unhandledRejection", (error) => log(`unhandled: ${error?.message ?? error}`));
