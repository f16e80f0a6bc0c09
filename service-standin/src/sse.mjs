// Writing a scripted answer: an HTTP failure, or a stream of server-sent events with pauses.

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function fill(value, vars) {
  if (typeof value === "string") return value.replace(/\{\{(\w+)\}\}/g, (m, k) => (k in vars ? String(vars[k]) : m));
  if (Array.isArray(value)) return value.map((v) => fill(v, vars));
  if (value && typeof value === "object") return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, fill(v, vars)]));
  return value;
}

export function isFailure(answer) {
  return answer.status !== undefined && answer.status >= 300;
}

export function sendJson(res, status, body) {
  if (body === undefined) {
    res.writeHead(status).end();
    return;
  }
  const text = JSON.stringify(body);
  res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(text) }).end(text);
}

export async function sendFailure(res, answer) {
  if (answer.delay_ms) await sleep(answer.delay_ms);
  const body = answer.body ?? { detail: `Scripted failure ${answer.status}` };
  if (typeof body === "string") {
    res.writeHead(answer.status, { "content-type": "text/html; charset=utf-8" }).end(body);
  } else {
    sendJson(res, answer.status, body);
  }
}

/**
 * Streams the entries and returns what was sent: the event objects (for replays) and the answer
 * text made of the token contents (for the conversation's history).
 */
export async function sendStream(res, entries, { vars = {}, end = "close", delayMs = 0 } = {}) {
  const sent = [];
  let text = "";
  if (delayMs) await sleep(delayMs);
  res.writeHead(200, { "content-type": "text/event-stream; charset=utf-8", "cache-control": "no-cache", connection: "keep-alive" });
  res.flushHeaders();
  for (const entry of entries) {
    if (res.destroyed || res.writableEnded) break;
    if (entry === "[DONE]") {
      res.write("data: [DONE]\n\n");
      sent.push(entry);
    } else if (entry && typeof entry === "object" && !("type" in entry) && "delay_ms" in entry) {
      await sleep(entry.delay_ms);
    } else if (entry && typeof entry === "object" && !("type" in entry) && "raw" in entry) {
      res.write(`${entry.raw}\n`);
    } else {
      const event = fill(entry, vars);
      res.write(`data: ${JSON.stringify(event)}\n\n`);
      sent.push(event);
      if (event.type === "token" && typeof event.content === "string") text += event.content;
      if (event.type === "clear_and_restart") text = "";
    }
  }
  if (end !== "hang" && !res.writableEnded) res.end();
  return { sent, text };
}
