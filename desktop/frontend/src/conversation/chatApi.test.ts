import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { localToolCapabilities } from "../agent/toolDispatch";
import { buildChatRequest, buildRequestContext, closeChatTask, postToolResult, sendChatMessage } from "./chatApi";
import { configureChatProtocol, resetChatProtocol } from "../service/chatDeps";
import { fetchWithRetry, readChatHttpError } from "../service/chatHttp";
import { ChatHttpError, NoAnswerError, StreamCutError, ToolResultPendingError, type ClientAction } from "../service/chatTypes";
import { checkServiceUrl } from "../service/serviceUrl";

const CONTEXT = {
  os: "windows",
  home_dir: "C:\\Users\\ana",
  desktop_dir: "C:\\Users\\ana\\Desktop",
  downloads_dir: "C:\\Users\\ana\\Downloads",
  username: "ana",
};
const BASE = "http://127.0.0.1:8787";

function sse(...events: (object | string)[]): Response {
  const text = events.map((e) => `data: ${typeof e === "string" ? e : JSON.stringify(e)}\n\n`).join("");
  return new Response(text, { status: 200, headers: { "content-type": "text/event-stream" } });
}

type Call = { url: string; init: RequestInit; at: number };
let calls: Call[];
function stubFetch(answers: (Response | Error | (() => Response))[]) {
  calls = [];
  const queue = [...answers];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      calls.push({ url, init, at: Date.now() });
      const next = queue.shift();
      if (!next) throw new Error("no more answers");
      if (typeof next === "function") return next();
      if (!(next instanceof Response)) throw next;
      return next;
    }),
  );
}

beforeEach(() => configureChatProtocol({ getClientContext: async () => ({ ...CONTEXT }) }));
afterEach(() => {
  resetChatProtocol();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("the chat request", () => {
  it("has every key in order, with the optional keys present only when they apply", () => {
    const request = buildChatRequest(
      {
        message: "hola",
        sessionId: "s1",
        useWeb: true,
        useSocial: true,
        useTravel: true,
        useMap: true,
        mapBrief: `  ${"m".repeat(800)}  `,
        agentMode: true,
        agentProfile: "frinto",
        contextSpan: "200k",
        effortLevel: 35,
        fromVoice: true,
        reasoning: true,
        images: [{ filename: "a.png", mime_type: "image/png", data_base64: "AA==" }],
        fileContext: "  notes  ",
        videoIds: ["v1", "v2", "v3", "v4", "v5"],
        transcriptionIds: ["t1", "t2", "t3", "t4"],
      },
      buildRequestContext(CONTEXT, { root: "C:\\work", name: "work", instructions: "  be brief ", tree: " src/ " }),
      "es",
    );
    expect(Object.keys(request)).toEqual([
      "message",
      "session_id",
      "domain",
      "reasoning",
      "use_web",
      "use_social",
      "use_travel",
      "use_map",
      "map_brief",
      "agent_mode",
      "agent_profile",
      "context_span",
      "effort_level",
      "from_voice",
      "client",
      "client_locale",
      "client_context",
      "images",
      "file_context",
      "video_ids",
      "transcription_ids",
    ]);
    expect(request.map_brief).toBe("m".repeat(700));
    expect(request.video_ids).toEqual(["v1", "v2", "v3"]);
    expect(request.transcription_ids).toEqual(["t1", "t2", "t3"]);
    expect(request.file_context).toBe("notes");
    expect([request.domain, request.client, request.client_locale]).toEqual(["norwenthal", "desktop", "es"]);
    expect(request.client_context).toEqual({
      ...CONTEXT,
      local_tools: [...localToolCapabilities],
      workspace_root: "C:\\work",
      workspace_name: "work",
      workspace_instructions: "be brief",
      workspace_tree: "src/",
    });
  });

  it("leaves out what is off or empty and keeps the fixed tool list", () => {
    const request = buildChatRequest(
      { message: "hi", sessionId: "s", useSocial: false, mapBrief: "   ", images: [], fileContext: " ", videoIds: [], transcriptionIds: [] },
      buildRequestContext(CONTEXT, { name: "no root", instructions: "x" }),
      "en",
    );
    expect(Object.keys(request)).toEqual([
      "message",
      "session_id",
      "domain",
      "reasoning",
      "use_web",
      "agent_mode",
      "from_voice",
      "client",
      "client_locale",
      "client_context",
    ]);
    expect([request.reasoning, request.use_web, request.agent_mode, request.from_voice]).toEqual([false, false, false, false]);
    expect(Object.keys(request.client_context)).toEqual(["os", "home_dir", "desktop_dir", "downloads_dir", "username", "local_tools"]);
    expect(localToolCapabilities).toEqual([
      "read_lines",
      "find_files",
      "search_text",
      "edit_local_file",
      "run_shell",
      "shell_start",
      "shell_output",
      "shell_stop",
      "read_batch",
      "write_chain",
      "live_steps",
    ]);
  });

  it("is posted with the headers, read as a stream, and its actions dispatched", async () => {
    const action = { type: "client_action_required", action_id: "a1", tool: "read_lines", args: { path: "x" } };
    stubFetch([sse({ type: "token", content: "Hi" }, action, "[DONE]")]);
    const batches: ClientAction[][] = [];
    const text = await sendChatMessage({ message: "yo", sessionId: "s1", accessToken: "tok", handlers: { onClientActions: (b) => void batches.push(b) } });
    expect(text).toBe("Hi");
    expect(batches).toEqual([[action]]);
    expect(calls[0].url).toBe(`${BASE}/api/chat`);
    expect(calls[0].init.headers).toEqual({ "Content-Type": "application/json", "ngrok-skip-browser-warning": "true", Authorization: "Bearer tok" });
    expect(JSON.parse(String(calls[0].init.body)).client_context.os).toBe("windows");
  });

  it("reports a failed MCP sync and sends the message all the same", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    configureChatProtocol({ syncMcpToolsForSession: async () => Promise.reject(new Error("host down")) });
    stubFetch([sse({ type: "token", content: "ok" }, "[DONE]")]);
    const synced: unknown[] = [];
    await sendChatMessage({ message: "m", sessionId: "s", accessToken: "t", agentMode: true, handlers: { onMcpSync: (r) => synced.push(r) } });
    expect(synced).toEqual([[{ serverId: "_sync", displayName: "MCP", ok: false, error: "host down" }]]);
    expect(warn).toHaveBeenCalledWith("MCP sync failed", expect.any(Error));
    warn.mockRestore();
  });

  it("fails with the HTTP error, or with a cut stream", async () => {
    stubFetch([new Response(JSON.stringify({ detail: "Token expired" }), { status: 401 })]);
    await expect(sendChatMessage({ message: "m", sessionId: "s" })).rejects.toMatchObject({ name: "ChatHttpError", status: 401, message: "Token expired" });
    stubFetch([sse({ type: "token", content: "half" })]);
    await expect(sendChatMessage({ message: "m", sessionId: "s" })).rejects.toBeInstanceOf(StreamCutError);
    stubFetch([new TypeError("Load failed")]);
    await expect(sendChatMessage({ message: "m", sessionId: "s" })).rejects.toBeInstanceOf(NoAnswerError);
  });
});

describe("reading an HTTP failure", () => {
  it.each([
    [{ content: "Too busy", detail: { code: "busy_detail" } }, "Too busy", "busy_detail"],
    [{ content: "Msg", detail: "Detail text", code: "top" }, "Msg", "top"],
    [{ detail: "Detail text", code: "top" }, "Detail text", "top"],
    [{ detail: { code: "c1", message: "ignored" } }, "", "c1"],
    [{ content: 5, detail: "d" }, "d", undefined],
  ])("%j gives %j with code %j", async (body, message, code) => {
    const error = await readChatHttpError(new Response(JSON.stringify(body), { status: 500 }));
    expect(error).toBeInstanceOf(ChatHttpError);
    expect([error.status, error.message, error.code]).toEqual([500, message, code]);
  });

  // No message of its own: the screen shows its fallback text, never a made-up "HTTP 500".
  it.each([
    ["an empty body", ""],
    ["blank space", "  \n"],
    ["an empty object", "{}"],
    ["only a code", '{"code":"internal"}'],
  ])("%s gives no message", async (_name, body) => {
    const error = await readChatHttpError(new Response(body, { status: 500 }));
    expect([error.status, error.message]).toEqual([500, ""]);
  });

  it("takes the first 300 characters of a body that is not JSON, after the status", async () => {
    const error = await readChatHttpError(new Response("<html>" + "x".repeat(400), { status: 502 }));
    expect(error.message).toBe(`502 Bad Gateway: ${"x".repeat(300)}`);
    expect(error.code).toBeUndefined();
  });

  // A proxy's error page is read as words, never shown as markup.
  it.each([
    [
      "a gateway's page",
      502,
      "",
      "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad Gateway</h1></center>\r\n<hr><center>gate</center>\r\n</body>\r\n</html>",
      "502 Bad Gateway gate",
    ],
    [
      "a page with a script, a style and entities",
      503,
      "",
      "<style>p{}</style><p>Back &amp; running &#8230; soon&nbsp;</p><script>x()</script>",
      "503 Service Unavailable: Back & running … soon",
    ],
    ["plain text", 504, "", "upstream timed out", "504 Gateway Timeout: upstream timed out"],
    ["the answer's own reason phrase", 520, "Origin Error", "<b>oops</b>", "520 Origin Error: oops"],
    ["only markup", 502, "", "<html><body></body></html>", ""],
  ])("%s", async (_name, status, statusText, body, message) => {
    const error = await readChatHttpError(new Response(body, { status, statusText }));
    expect([error.status, error.message]).toEqual([status, message]);
  });
});

describe("fetchWithRetry", () => {
  beforeEach(() => vi.useFakeTimers());

  it("waits 600 ms then 1,800 ms; the third 503 is final", async () => {
    stubFetch([new Response("", { status: 503 }), new Response("", { status: 503 }), new Response("late", { status: 503 })]);
    const done = fetchWithRetry("http://x/");
    await vi.advanceTimersByTimeAsync(599);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1799);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    const response = await done;
    expect(calls.map((c) => c.at - calls[0].at)).toEqual([0, 600, 2400]);
    expect(response.status).toBe(503);
  });

  it.each([
    ["a network failure then 200", [new TypeError("fetch failed"), new Response("ok")], 200, 2],
    ["502 then 504 then 200", [new Response("", { status: 502 }), new Response("", { status: 504 }), new Response("ok")], 200, 3],
    ["a 500 (returned at once)", [new Response("", { status: 500 })], 500, 1],
    ["a 401 (returned at once)", [new Response("", { status: 401 })], 401, 1],
  ])("%s", async (_name, answers, status, attempts) => {
    stubFetch(answers);
    const done = fetchWithRetry("http://x/");
    await vi.advanceTimersByTimeAsync(3000);
    expect((await done).status).toBe(status);
    expect(calls).toHaveLength(attempts);
  });

  it("never retries an abort, and an abort ends a wait at once", async () => {
    stubFetch([new DOMException("aborted", "AbortError")]);
    await expect(fetchWithRetry("http://x/")).rejects.toMatchObject({ name: "AbortError" });
    expect(calls).toHaveLength(1);

    const controller = new AbortController();
    stubFetch([new Response("", { status: 503 }), new Response("ok")]);
    const done = fetchWithRetry("http://x/", { signal: controller.signal });
    const assertion = expect(done).rejects.toMatchObject({ name: "AbortError" });
    await vi.advanceTimersByTimeAsync(100);
    controller.abort();
    await assertion;
    expect(calls).toHaveLength(1);
  });

  it("a third network failure is final, and says the request got no answer", async () => {
    stubFetch([new TypeError("down"), new TypeError("down"), new TypeError("still down")]);
    const done = fetchWithRetry("http://x/");
    const assertion = expect(done).rejects.toThrow(NoAnswerError);
    await vi.advanceTimersByTimeAsync(2400);
    await assertion;
  });
});

describe("posting a tool result", () => {
  beforeEach(() => vi.useFakeTimers());
  const post = (handlers = {}) => postToolResult({ sessionId: "s1", actionId: "a1", result: { ok: 1 }, accessToken: "tok", handlers });

  it("sends the request in order with nulls, retries a 503 after 600 ms", async () => {
    stubFetch([new Response("", { status: 503 }), sse({ type: "token", content: "next" }, "[DONE]")]);
    const done = post();
    await vi.advanceTimersByTimeAsync(600);
    expect(await done).toBe("next");
    expect(calls).toHaveLength(2);
    expect(calls[1].url).toBe(`${BASE}/api/chat/tool-result`);
    const body = String(calls[1].init.body);
    expect(body).toBe('{"session_id":"s1","action_id":"a1","result":{"ok":1},"error":null,"client_locale":"en"}');
  });

  it("three 503 answers become the HTTP error", async () => {
    stubFetch([0, 1, 2].map(() => new Response(JSON.stringify({ detail: "unavailable" }), { status: 503 })));
    const done = post();
    const assertion = expect(done).rejects.toMatchObject({ name: "ChatHttpError", status: 503, message: "unavailable" });
    await vi.advanceTimersByTimeAsync(2400);
    await assertion;
  });

  it("replay form: applies the replayed events only after the whole replay is in", async () => {
    const tokens: string[] = [];
    stubFetch([sse({ type: "tool_result_replay" }, { type: "token", content: "again" }, "[DONE]")]);
    expect(await post({ onToken: (t: string) => tokens.push(t) })).toBe("again");
    expect(tokens).toEqual(["again"]);
  });

  it("pending: the same request goes again 600 ms later; pending twice is ToolResultPendingError", async () => {
    stubFetch([
      sse({ type: "tool_result_replay" }, { type: "tool_result_pending" }, "[DONE]"),
      sse({ type: "tool_result_replay" }, { type: "tool_result_pending" }, "[DONE]"),
    ]);
    const done = post();
    const assertion = expect(done).rejects.toBeInstanceOf(ToolResultPendingError);
    await vi.advanceTimersByTimeAsync(599);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await assertion;
    expect(calls).toHaveLength(2);
    expect(calls[1].at - calls[0].at).toBe(600);
    expect(calls[1].init.body).toBe(calls[0].init.body);
    const err = await done.catch((e) => e);
    expect([err.name, err.message]).toEqual(["StreamCutError", "stream_cut"]);
  });

  it("pending then a replayed answer: its events and actions apply", async () => {
    const action = { type: "client_action_required", action_id: "a2", tool: "run_shell", args: {} };
    stubFetch([
      sse({ type: "tool_result_replay" }, { type: "tool_result_pending" }, "[DONE]"),
      sse({ type: "tool_result_replay" }, { type: "token", content: "done" }, action, "[DONE]"),
    ]);
    const batches: unknown[] = [];
    const done = post({ onClientActions: (b: unknown) => void batches.push(b) });
    await vi.advanceTimersByTimeAsync(600);
    expect(await done).toBe("done");
    expect(batches).toEqual([[action]]);
  });

  it("a replay that is cut (no proper end) also goes again", async () => {
    stubFetch([sse({ type: "tool_result_replay" }, { type: "token", content: "x" }), sse({ type: "token", content: "fresh" }, "[DONE]")]);
    const done = post();
    await vi.advanceTimersByTimeAsync(600);
    expect(await done).toBe("fresh");
  });

  it("interrupted: StreamCutError, and none of the replayed events is applied", async () => {
    const tokens: string[] = [];
    stubFetch([sse({ type: "tool_result_replay" }, { type: "token", content: "no" }, { type: "tool_result_interrupted" }, "[DONE]")]);
    await expect(post({ onToken: (t: string) => tokens.push(t) })).rejects.toBeInstanceOf(StreamCutError);
    expect(tokens).toEqual([]);
    expect(calls).toHaveLength(1);
  });

  // A post that waits for nothing goes out in the same step as the result it carries: any wait lets the
  // screen's update for the finished action run before the request and the round wait for it.
  it.each([
    ["no tool list changed", () => null, 1, 1],
    ["a tool list being sent again", () => Promise.resolve(), 0, 1],
    ["a re-sync that fails", () => Promise.reject(new Error("host down")), 0, 1],
    [
      "a re-sync that throws at once",
      () => {
        throw new Error("host down");
      },
      1,
      1,
    ],
  ])("with %s, the post leaves at once only when there is nothing to wait for", async (_, resync, atOnce, inTheEnd) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    configureChatProtocol({ resyncChangedCatalogs: resync });
    stubFetch([sse({ type: "token", content: "next" }, "[DONE]")]);
    const done = post();
    expect(calls).toHaveLength(atOnce);
    expect(await done).toBe("next");
    expect(calls).toHaveLength(inTheEnd);
  });

  it("a stream that breaks in the middle counts as not ended", async () => {
    let sent = false;
    const broken = new ReadableStream<Uint8Array>({
      pull(c) {
        if (!sent) {
          sent = true;
          c.enqueue(new TextEncoder().encode('data: {"type":"token","content":"x"}\n'));
        } else c.error(new TypeError("reset"));
      },
    });
    stubFetch([new Response(broken)]);
    await expect(post()).rejects.toBeInstanceOf(StreamCutError);
  });
});

describe("closing a task and the service address", () => {
  it("close-task carries the bearer always and fails on a non-2xx status", async () => {
    stubFetch([new Response(null, { status: 204 }), new Response("", { status: 409 })]);
    await closeChatTask("s1", null);
    expect(calls[0].init.headers).toMatchObject({ Authorization: "Bearer " });
    expect(String(calls[0].init.body)).toBe('{"session_id":"s1"}');
    await expect(closeChatTask("s1", "t")).rejects.toThrow("close-task HTTP 409");
  });

  it.each([
    ["https://api.example.com/", false, "https://api.example.com"],
    ["https://api.example.com/base//", false, "https://api.example.com/base"],
    ["http://api.example.com", true, ""],
    ["http://127.0.0.1:8787/", true, "http://127.0.0.1:8787"],
    ["http://localhost:9000", true, "http://localhost:9000"],
    ["http://[::1]:9000", true, "http://[::1]:9000"],
    ["http://127.0.0.1:8787", false, ""],
    ["https://user:pw@api.example.com", false, ""],
    ["ftp://api.example.com", true, ""],
    ["not a url", true, ""],
    ["", true, ""],
  ])("%j (loopback http allowed: %s) gives %j", (raw, allow, expected) => {
    expect(checkServiceUrl(raw, allow)).toBe(expected);
  });
});
