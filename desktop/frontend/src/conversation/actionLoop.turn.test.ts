// The loop inside a real turn: the chat protocol's own send and post over a stubbed fetch, so the
// result posts, their token renewal and their failures go the whole way the screen's do.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { configureChatProtocol, resetChatProtocol } from "../service/chatDeps";
import { TurnDriver } from "./turnDriver";
import { en } from "../i18n/tables";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { loopDeps, protocolTurnDeps } from "../test/loopDeps";
import { createActionLoop } from "../agent/actionLoop";
import { TEST_WAIT_MS } from "../test/waits";

const sse = (...events: unknown[]) => new Response(events.map((e) => `data: ${JSON.stringify(e)}\n\n`).join("") + "data: [DONE]\n\n", { status: 200 });
const ACTION = { type: "client_action_required", action_id: "a1", tool: "list_directory", args: { path: "/proj" } };

interface Seen {
  path: string;
  auth: string | null;
  body: Record<string, unknown> | null;
}

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  configureChatProtocol({ getClientContext: async () => ({ os: "linux", home_dir: "/h", desktop_dir: "", downloads_dir: "", username: "a" }) });
  vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "http://127.0.0.1:9");
  shell = installFakeShell();
  shell.commands.set("list_dir", () => [{ name: "a.txt", is_dir: false }]);
});
afterEach(() => {
  shell.uninstall();
  resetChatProtocol();
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

/** A screen's driver whose client actions go to the real loop; `answers` are the service's, in order. */
function screenWith(answers: (() => Response | Promise<Response>)[], tokens: string[], loop = createActionLoop(loopDeps("manual"))) {
  const seen: Seen[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      const body = typeof init.body === "string" ? (JSON.parse(init.body) as Record<string, unknown>) : null;
      seen.push({ path: new URL(url).pathname, auth: new Headers(init.headers).get("authorization"), body });
      const next = answers.shift();
      if (!next) throw new Error(`unexpected request ${url}`);
      return next();
    }),
  );
  const deps = protocolTurnDeps(loop, { getAccessToken: async () => ({ token: tokens.shift() ?? "none", status: "ok" }) });
  const driver = new TurnDriver(deps, { token: "old" });
  return { driver, seen };
}

async function runTurn(driver: TurnDriver, seen: Seen[], text: string) {
  driver.setComposer(text);
  driver.submitComposer();
  await vi.waitFor(() => expect(seen.length > 0 && !driver.getState().busy).toBe(true), { timeout: TEST_WAIT_MS });
  return driver.getState().messages.at(-1);
}

describe("result posts of the client-action loop", () => {
  it("a post answered 401 is posted once more with the renewed token, and its one answer stream is applied", async () => {
    const { driver, seen } = screenWith(
      [
        () => sse({ type: "token", content: "Looking." }, ACTION),
        () => new Response(JSON.stringify({ detail: "Invalid or expired token" }), { status: 401 }),
        () => sse({ type: "token", content: "One file." }),
      ],
      ["old", "new"],
    );
    const last = await runTurn(driver, seen, "what is in my project?");
    const posts = seen.filter((s) => s.path === "/api/chat/tool-result");
    expect(posts.map((p) => [p.auth, p.body?.action_id, p.body?.result])).toEqual([
      ["Bearer old", "a1", [{ name: "a.txt", is_dir: false }]],
      ["Bearer new", "a1", [{ name: "a.txt", is_dir: false }]],
    ]);
    expect(seen).toHaveLength(3);
    expect(last?.content).toBe("Looking.\n\nOne file.");
    expect(last?.followups?.continue).not.toBe(true);
    expect(driver.storedResultsFor("chat-1")).toEqual([]);
  });

  it.each([
    ["a 422 is not kept", 422, []],
    ["a 500 is kept for Continue", 500, [{ actionId: "a1", result: [{ name: "a.txt", is_dir: false }] }]],
  ])("a post that fails cuts the stream: %s", async (_case, status, stored) => {
    const { driver, seen } = screenWith(
      [() => sse({ type: "token", content: "Looking." }, ACTION), () => new Response(JSON.stringify({ detail: "Refused here" }), { status })],
      ["old"],
    );
    const last = await runTurn(driver, seen, "what is in my project?");
    expect(seen.map((s) => s.path)).toEqual(["/api/chat", "/api/chat/tool-result"]);
    expect(last?.content).toBe(`Looking.\n\nRefused here ${en.agentStreamCut}`);
    expect(last?.followups).toEqual({ continue: true, close: false, suggestions: [] });
    expect(driver.storedResultsFor("chat-1")).toEqual(stored);
  });
});

describe("malformed client actions", () => {
  const listed = [{ name: "a.txt", is_dir: false }];
  const noTool = { type: "client_action_required", action_id: "b1", args: {} };
  const numberTool = { type: "client_action_required", action_id: "b1", tool: 42 };
  const noId = { type: "client_action_required", tool: "list_directory", args: { path: "/proj" } };
  const good = { type: "client_action_required", action_id: "b2", tool: "list_directory", args: { path: "/proj" } };

  it.each([
    ["no tool", [noTool], [["b1", undefined, "Unknown tool: (none)"]]],
    ["a tool that is not a text", [numberTool], [["b1", undefined, "Unknown tool: 42"]]],
    ["no action id", [noId], [["", undefined, "Not run: the list_directory action came without an action id."]]],
    [
      "no tool, in a parallel batch",
      [noTool, good],
      [
        ["b1", undefined, "Unknown tool: (none)"],
        ["b2", listed, undefined],
      ],
    ],
  ])("%s: one error post each, the rest of the batch runs, the turn goes on and nothing is kept", async (_case, batch, expected) => {
    const { driver, seen } = screenWith(
      [() => sse({ type: "token", content: "Looking." }, ACTION), () => sse(...batch), ...expected.map(() => () => sse({ type: "token", content: "Next." }))],
      ["old"],
    );
    const last = await runTurn(driver, seen, "what is in my project?");
    const posts = seen.filter((s) => s.path === "/api/chat/tool-result").slice(1);
    expect(posts.map((p) => [p.body?.action_id, p.body?.result ?? undefined, p.body?.error ?? undefined])).toEqual(expected);
    expect(last?.content).toBe(`Looking.${"\n\nNext.".repeat(expected.length)}`);
    expect(last?.followups?.continue).not.toBe(true);
    expect(driver.storedResultsFor("chat-1")).toEqual([]);
  });

  it("a failure of the page's own code while following a post's answer is shown, never kept to be posted again", async () => {
    const real = createActionLoop(loopDeps("manual"));
    const { driver, seen } = screenWith([() => sse({ type: "token", content: "Looking." }, ACTION), () => sse(good)], ["old"], async (turn, actions) => {
      if (actions[0].action_id === "b2") throw new TypeError("undefined is not an object (evaluating 'Bg(e).replace')");
      return real(turn, actions);
    });
    const last = await runTurn(driver, seen, "what is in my project?");
    expect(seen.filter((s) => s.path === "/api/chat/tool-result")).toHaveLength(1);
    expect(last?.followups?.continue).toBe(true);
    expect(driver.storedResultsFor("chat-1")).toEqual([]);
  });

  it("a post that got no answer at all is kept for Continue", async () => {
    const { driver, seen } = screenWith(
      [
        () => sse({ type: "token", content: "Looking." }, ACTION),
        () => Promise.reject(new TypeError("Failed to fetch")),
        () => Promise.reject(new TypeError("Failed to fetch")),
        () => Promise.reject(new TypeError("Failed to fetch")),
      ],
      ["old"],
    );
    await runTurn(driver, seen, "what is in my project?");
    expect(driver.storedResultsFor("chat-1")).toEqual([{ actionId: "a1", result: listed }]);
  });
});

describe("a result too large to send", () => {
  it("is posted as the error that says so; kept for Continue it stays that error and is posted once", async () => {
    vi.stubEnv("VITE_CORVANTIS_TOOL_RESULT_MAX_MB", "1");
    shell.commands.set("list_dir", () => Array.from({ length: 40_000 }, (_, i) => ({ name: `file-${i}.txt`, is_dir: false })));
    const noAnswer = () => Promise.reject(new TypeError("Failed to fetch"));
    const { driver, seen } = screenWith(
      [() => sse({ type: "token", content: "Looking." }, ACTION), noAnswer, noAnswer, noAnswer, () => sse({ type: "token", content: "Fewer then." })],
      ["old", "old"],
    );
    await runTurn(driver, seen, "what is in my project?");
    const tooLarge = expect.stringMatching(/^The tool's result was too large to send \(1\.\d MB; the limit is 1 MB\)\./);
    expect(driver.storedResultsFor("chat-1")).toEqual([{ actionId: "a1", error: tooLarge }]);
    await driver.sendFollowup("Continue");
    await vi.waitFor(() => expect(driver.getState().busy).toBe(false));
    const posts = seen.filter((s) => s.path === "/api/chat/tool-result");
    expect(posts).toHaveLength(4);
    expect(posts.every((p) => p.body?.result === null && typeof p.body?.error === "string")).toBe(true);
    expect(driver.storedResultsFor("chat-1")).toEqual([]);
    expect(driver.getState().messages.at(-1)?.content).toMatch(/Fewer then\.$/);
  });
});

describe("parallel results whose posts fail", () => {
  it("every result of the batch is kept and Continue posts them all, in their order", async () => {
    shell.commands.set("read_file", (a) => `text of ${String(a.path)}`);
    const read = (id: string, path: string) => ({ type: "client_action_required", action_id: id, tool: "read_local_file", args: { path } });
    const unavailable = () => new Response(JSON.stringify({ detail: "Service temporarily unavailable" }), { status: 500 });
    const { driver, seen } = screenWith(
      [
        () => sse({ type: "token", content: "Reading." }, read("r1", "/p/a.txt"), read("r2", "/p/b.txt")),
        unavailable,
        unavailable,
        () => sse({ type: "token", content: "Got one." }),
        () => sse({ type: "token", content: "Got both." }),
      ],
      ["old", "old"],
    );
    await runTurn(driver, seen, "read both");
    const kept = driver.storedResultsFor("chat-1");
    expect(kept.map((r) => r.actionId).sort()).toEqual(["r1", "r2"]);
    await driver.sendFollowup("Continue");
    await vi.waitFor(() => expect(driver.getState().busy).toBe(false));
    const posts = seen.filter((s) => s.path === "/api/chat/tool-result").map((p) => [p.body?.action_id, p.body?.result]);
    expect(posts.slice(2)).toEqual(kept.map((r) => [r.actionId, `text of /p/${r.actionId === "r1" ? "a" : "b"}.txt`]));
    expect(driver.storedResultsFor("chat-1")).toEqual([]);
    expect(driver.getState().messages.at(-1)?.content).toMatch(/Got one\.\n\nGot both\.$/);
  });
});
