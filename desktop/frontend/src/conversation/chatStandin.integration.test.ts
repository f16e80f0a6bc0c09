// @vitest-environment node
// A whole turn against the service stand-in over real loopback HTTP: the answer stream asks for
// two client actions, both results are posted (one meets a 503 and is retried), and a repeated
// post comes back in the replay form.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { postToolResult, sendChatMessage } from "./chatApi";
import { configureChatProtocol, resetChatProtocol } from "../service/chatDeps";
import { ChatHttpError, StreamCutError, type ClientAction } from "../service/chatTypes";

interface Standin {
  url: string;
  close(): Promise<void>;
  state: {
    toolResultPosts: { session_id: string; action_id: string; result: unknown; error: unknown; status: unknown }[];
    store: { list(user: string, limit: number): { conversation_id: string; message_count: number }[] };
  };
}

const TOKEN = "integration-token";
let standin: Standin;

beforeAll(async () => {
  const modulePath = new URL("../../../../service-standin/src/server.mjs", import.meta.url).href;
  const { startStandin } = (await import(/* @vite-ignore */ modulePath)) as { startStandin: (o: object) => Promise<Standin> };
  standin = await startStandin({ port: 0, tokens: { [TOKEN]: "ana" } });
  vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", standin.url);
  configureChatProtocol({
    getClientContext: async () => ({ os: "windows", home_dir: "C:\\Users\\ana", desktop_dir: "", downloads_dir: "", username: "ana" }),
  });
});

afterAll(async () => {
  resetChatProtocol();
  vi.unstubAllEnvs();
  await standin?.close();
});

describe("a turn against the stand-in", () => {
  it("streams, runs two client actions and posts both results, the second after a 503 and a retry", async () => {
    const sessionId = `it-${Date.now()}`;
    const tokens: string[] = [];
    const batches: string[][] = [];
    const handlers = {
      onToken: (t: string) => tokens.push(t),
      onClientActions: async (actions: ClientAction[]) => {
        batches.push(actions.map((a) => a.action_id));
        const answers = await Promise.all(
          actions.map((a) => postToolResult({ sessionId, actionId: a.action_id, result: { ran: a.tool }, accessToken: TOKEN, handlers })),
        );
        tokens.push(...answers.map((a) => `<${a}>`));
      },
    };
    const text = await sendChatMessage({ message: "please do two actions", sessionId, accessToken: TOKEN, agentMode: true, handlers });

    expect(text).toBe("Let me look at your files.");
    expect(batches).toEqual([["act-read", "act-find"]]);
    expect(tokens).toEqual(
      expect.arrayContaining(["Let me look at your files.", " Read the notes.", " Found the files.", "< Read the notes.>", "< Found the files.>"]),
    );
    const posts = standin.state.toolResultPosts.filter((p) => p.session_id === sessionId);
    expect(posts.map((p) => `${p.action_id}:${p.status}`).sort()).toEqual(["act-find:200", "act-find:503", "act-read:200"]);
    expect(posts.find((p) => p.action_id === "act-read")?.result).toEqual({ ran: "read_local_file" });

    // The client posts the same result again (say, after a lost answer): the service replays.
    const replayed: string[] = [];
    const again = await postToolResult({
      sessionId,
      actionId: "act-read",
      result: { ran: "read_local_file" },
      accessToken: TOKEN,
      handlers: { onToken: (t) => replayed.push(t) },
    });
    expect(again).toBe(" Read the notes.");
    expect(replayed).toEqual([" Read the notes."]);
    expect(standin.state.toolResultPosts.at(-1)?.status).toBe("replay");

    const history = standin.state.store.list("ana", 30).find((c) => c.conversation_id === sessionId);
    // The question and one answer: the continuations after each result belong to the same turn.
    expect(history?.message_count).toBe(2);
  });

  it("a pending result is posted once more; an interrupted one is a cut stream", async () => {
    const sessionId = `pending-${Date.now()}`;
    let pendingText = "";
    await sendChatMessage({
      message: "pending result",
      sessionId,
      accessToken: TOKEN,
      handlers: {
        onClientActions: async ([action]) => {
          pendingText = await postToolResult({ sessionId, actionId: action.action_id, result: "ok", accessToken: TOKEN });
        },
      },
    });
    expect(pendingText).toBe("Accepted after a wait.");
    expect(standin.state.toolResultPosts.filter((p) => p.session_id === sessionId).map((p) => p.status)).toEqual(["pending", 200]);

    const cut = `cut-${Date.now()}`;
    const failure = sendChatMessage({
      message: "interrupted result",
      sessionId: cut,
      accessToken: TOKEN,
      handlers: { onClientActions: async ([a]) => void (await postToolResult({ sessionId: cut, actionId: a.action_id, result: 1, accessToken: TOKEN })) },
    });
    await expect(failure).rejects.toBeInstanceOf(StreamCutError);
  });

  it("reads the service's failures: no token, a 502 page, a 503 with content and code", async () => {
    const noToken = await sendChatMessage({ message: "hi", sessionId: "x" }).catch((e) => e);
    expect(noToken).toBeInstanceOf(ChatHttpError);
    expect([noToken.status, noToken.message]).toEqual([401, "Not authenticated"]);
    const page = await sendChatMessage({ message: "bad gateway", sessionId: "x", accessToken: TOKEN }).catch((e) => e);
    expect([page.status, page.message]).toEqual([502, "502 Bad Gateway"]);
    const busy = await sendChatMessage({ message: "service unavailable", sessionId: "x", accessToken: TOKEN }).catch((e) => e);
    expect([busy.status, busy.message, busy.code]).toEqual([503, "The assistant is busy. Try again in a moment.", "overloaded"]);
  });
});
