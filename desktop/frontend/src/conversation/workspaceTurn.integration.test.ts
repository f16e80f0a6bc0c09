// @vitest-environment node
// An agent turn against the service stand-in over real loopback HTTP: a chat bound to a project
// sends the project's name, folder, instructions and tree in its client context; another chat sends
// none of them.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { configureChatProtocol, resetChatProtocol } from "../service/chatDeps";
import { resetClientContextCache } from "../service/clientContext";
import { runClientActionsWith, TurnDriver } from "./turnDriver";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { protocolTurnDeps } from "../test/loopDeps";
import { agentTurnWorkspace } from "../agent/agentSession";
import { setChatWorkspace } from "../agent/workspace";
import { memoryStorage } from "../test/memoryStorage";

interface Standin {
  url: string;
  close(): Promise<void>;
  state: { chatPosts: { session_id: string; client_context: Record<string, unknown> | null }[] };
}

const TOKEN = "workspace-token";
let standin: Standin;
let shell: FakeShell;

beforeAll(async () => {
  const modulePath = new URL("../../../../service-standin/src/server.mjs", import.meta.url).href;
  const { startStandin } = (await import(/* @vite-ignore */ modulePath)) as { startStandin: (o: object) => Promise<Standin> };
  standin = await startStandin({ port: 0, tokens: { [TOKEN]: "ana" } });
  vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", standin.url);
  vi.stubGlobal("localStorage", memoryStorage());
});

beforeEach(() => {
  shell?.uninstall();
  shell = installFakeShell();
  resetClientContextCache();
  const context = { os: "linux", home_dir: "/home/ana", desktop_dir: "", downloads_dir: "", username: "ana" };
  shell.commands.set("get_client_context", () => context);
  configureChatProtocol({ getClientContext: async () => ({ ...context }) });
  shell.commands.set("list_dir", ({ path }) => {
    if (path === "/home/ana/city")
      return [
        { name: "Content", is_dir: true },
        { name: "city.uproject", is_dir: false },
        { name: "node_modules", is_dir: true },
      ];
    if (path === "/home/ana/city/Content") return [{ name: "Maps", is_dir: true }];
    throw new Error("No such file or directory (os error 2)");
  });
  shell.commands.set("read_file", ({ path }) => {
    if (path === "/home/ana/city/CORVANTIS.md") return "\n  Keep streets 12 m wide.  \n";
    throw new Error("No such file or directory (os error 2)");
  });
});

afterAll(async () => {
  shell?.uninstall();
  resetChatProtocol();
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  await standin?.close();
});

async function agentTurn(chatId: string): Promise<Record<string, unknown> | null> {
  const driver = new TurnDriver(
    protocolTurnDeps(runClientActionsWith({}), {
      getAccessToken: async () => ({ token: TOKEN, status: "ok" }),
      newId: () => chatId,
      workspaceFor: agentTurnWorkspace,
    }),
    { token: TOKEN, agentMode: true },
  );
  try {
    await driver.sendTurn("hello");
    return standin.state.chatPosts.filter((p) => p.session_id === chatId).at(-1)?.client_context ?? null;
  } finally {
    driver.dispose();
  }
}

describe("the workspace in agent turns", () => {
  it("a chat with a project sends its root, name, trimmed instructions and tree; a chat without sends none", async () => {
    const bound = `ws-${Date.now()}`;
    setChatWorkspace(bound, "/home/ana/city", "Old Town");
    const withWorkspace = await agentTurn(bound);
    expect(withWorkspace).toMatchObject({
      os: "linux",
      workspace_root: "/home/ana/city",
      workspace_name: "Old Town",
      workspace_instructions: "Keep streets 12 m wide.",
      workspace_tree: "Content/\n  Maps/\ncity.uproject",
    });

    const without = await agentTurn(`plain-${Date.now()}`);
    expect(without).toMatchObject({ os: "linux" });
    expect(Object.keys(without!).filter((k) => k.startsWith("workspace_"))).toEqual([]);
  });

  it("a tree that cannot be listed is left out and the turn still goes", async () => {
    const bound = `gone-${Date.now()}`;
    setChatWorkspace(bound, "/home/ana/gone", "");
    const context = await agentTurn(bound);
    expect(context).toMatchObject({ workspace_root: "/home/ana/gone", workspace_name: "gone" });
    expect(context).not.toHaveProperty("workspace_tree");
    expect(context).not.toHaveProperty("workspace_instructions");
  });
});
