// @vitest-environment node
// The tool sync against the service stand-in over loopback HTTP, with the MCP host played by a fake
// behind the fake shell's mcp_host_request.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearServerTools } from "./mcpRegistry";
import { chatDeps, resetChatProtocol } from "../service/chatDeps";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { HostNotReady } from "./connectorErrors";
import { installFakeMcpHost, type FakeMcpHost, type HostRequest } from "./fakeMcpHost";
import { resetExpandedTools } from "./mcpProbe";
import { saveMcpServers, type McpServerConfig } from "./mcpServerList";
import { installMcpToolSync, resetMcpSync, resyncChangedCatalogs, syncMcpToolsForSession, toolsCapsHash } from "./mcpSync";
import { formatMcpSyncNotice } from "./mcpSyncNotice";
import { observeCatalogVersion, resetMcpSyncState } from "./mcpSyncState";
import { useServiceStandin } from "../test/pageStandin";

interface SyncBody {
  session_id: string;
  servers: {
    server_id: string;
    caps_hash: string;
    instructions?: string;
    tools: { name: string; full_name: string | null; via: unknown; input_schema: unknown }[];
  }[];
}
interface Standin {
  url: string;
  close(): Promise<void>;
  state: { connectors: { syncPosts: { user: string; body: SyncBody }[]; failures: Record<string, unknown>; accounts: Map<string, unknown> } };
}

const TOKEN = "sync-token";
let shell: FakeShell;
let host: FakeMcpHost;
let connect: (serverId: string, req: HostRequest) => unknown;
let call: (req: HostRequest) => unknown;

const http = (id: string, enabled = true, url = "http://127.0.0.1:8001/mcp"): McpServerConfig => ({
  id,
  display_name: id === "unreal-mcp" ? "Unreal Engine" : id,
  source: "verified",
  enabled,
  transport: { kind: "http", url },
});
const tools = (...names: string[]) => names.map((name) => ({ name, description: `${name} tool`, inputSchema: { type: "object", properties: {} } }));
const posts = () => standin.state.connectors.syncPosts.map((p) => p.body);

const service = useServiceStandin<Standin["state"]>({ [TOKEN]: "ana" });

let standin: Standin;
beforeEach(() => {
  standin = service.current() as Standin;
  localStorage.clear();
  resetMcpSync();
  resetMcpSyncState();
  resetExpandedTools();
  clearServerTools();
  standin.state.connectors.syncPosts.length = 0;
  standin.state.connectors.failures = {};
  standin.state.connectors.accounts.clear();
  shell = installFakeShell();
  connect = () => ({ ok: true, tools: tools("ping_editor"), catalogVersion: "v1" });
  call = () => ({ ok: false, error: "no such tool" });
  host = installFakeMcpHost(shell, (req) =>
    req.path === "/connect" ? connect(String(req.body?.serverId), req) : req.path === "/call" ? call(req) : { ok: true, tools: [] },
  );
});

afterEach(() => {
  resetChatProtocol();
  host.uninstall();
  shell.uninstall();
  vi.useRealTimers();
});

describe("syncMcpToolsForSession", () => {
  it("probes once for two turns within 300 s, again when another server is enabled or the window has passed", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    saveMcpServers([http("unreal-mcp"), http("epic-mcp", false, "http://127.0.0.1:8123/mcp")]);
    const first = await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true });
    expect(first).toEqual({ results: [{ serverId: "unreal-mcp", displayName: "Unreal Engine", ok: true, toolCount: 1 }] });
    vi.advanceTimersByTime(299_000);
    expect(await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true })).toEqual({ results: [], skipped: true });
    expect(host.to("/connect")).toHaveLength(1);
    // Another chat session is not fresh either.
    expect((await syncMcpToolsForSession("s2", TOKEN, { skipIfFresh: true })).skipped).toBeUndefined();

    saveMcpServers([http("unreal-mcp"), http("epic-mcp", true, "http://127.0.0.1:8123/mcp")]);
    const third = await syncMcpToolsForSession("s2", TOKEN, { skipIfFresh: true });
    expect(third.results.map((r) => r.serverId)).toEqual(["unreal-mcp", "epic-mcp"]);
    vi.advanceTimersByTime(300_001);
    expect((await syncMcpToolsForSession("s2", TOKEN, { skipIfFresh: true })).skipped).toBeUndefined();
    expect(posts().map((b) => [b.session_id, b.servers.map((s) => s.server_id)])).toEqual([
      ["s1", ["unreal-mcp"]],
      ["s2", ["unreal-mcp"]],
      ["s2", ["unreal-mcp", "epic-mcp"]],
      ["s2", ["unreal-mcp", "epic-mcp"]],
    ]);
  });

  it("without an enabled server tells the service that no tool is left, once, and counts as fresh", async () => {
    saveMcpServers([http("unreal-mcp", false)]);
    expect(await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true })).toEqual({ results: [] });
    expect(await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true })).toEqual({ results: [], skipped: true });
    expect(host.requests).toHaveLength(0);
    expect(posts().map((b) => [b.session_id, b.servers])).toEqual([["s1", []]]);
  });

  it("a server switched off after a sync is taken back from the service on the next turn", async () => {
    saveMcpServers([http("unreal-mcp")]);
    await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true });
    saveMcpServers([http("unreal-mcp", false)]);
    await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true });
    expect(posts().map((b) => b.servers.map((s) => s.server_id))).toEqual([["unreal-mcp"], []]);
  });

  it("leaves out a remote server whose account the service holds: no probe and no result line", async () => {
    saveMcpServers([http("canva", true, "https://mcp.canva.example/mcp")]);
    standin.state.connectors.accounts.set("ana|canva", { tokens: { access_token: "a" } });
    expect(await syncMcpToolsForSession("s1", TOKEN)).toEqual({ results: [] });
    expect([host.requests.length, posts().length]).toEqual([0, 0]);
    // Without the account it is probed like any other.
    standin.state.connectors.accounts.clear();
    expect((await syncMcpToolsForSession("s1", TOKEN)).results).toMatchObject([{ serverId: "canva", ok: true }]);
  });

  it("re-sends the last entry of a server that timed out, and the notice still calls it failed", async () => {
    saveMcpServers([http("unreal-mcp"), http("blender-http", true, "http://127.0.0.1:9900/mcp")]);
    await syncMcpToolsForSession("s1", TOKEN);
    const before = posts()[0].servers;
    connect = (id) => (id === "unreal-mcp" ? { ok: false, error: "connect unreal-mcp timed out after 45s" } : { ok: false, error: "bad request" });
    const result = await syncMcpToolsForSession("s1", TOKEN);
    expect(result.results.map((r) => [r.serverId, r.ok, r.error])).toEqual([
      ["unreal-mcp", false, "connect unreal-mcp timed out after 45s"],
      ["blender-http", false, "bad request"],
    ]);
    // The time-out keeps its old entry; the other failure is forgotten and not sent.
    expect(posts()[1].servers).toEqual([before[0]]);
    expect(formatMcpSyncNotice(result, "en")).toEqual({
      type: "error",
      title: "We couldn't connect Unreal Engine, blender-http",
      message: "Unreal Engine isn't open or isn't answering. Open it, then send your message again.",
    });
    // All failed: not fresh, the next turn tries again.
    expect((await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true })).skipped).toBeUndefined();
  });

  it("turns every ok result into the sync-tools failure when the service answers 500", async () => {
    saveMcpServers([http("unreal-mcp")]);
    standin.state.connectors.failures = { syncTools: { status: 500, body: "E".repeat(299) + "Fxyz" } };
    const result = await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true });
    expect(result.results).toEqual([{ serverId: "unreal-mcp", displayName: "Unreal Engine", ok: false, error: `sync-tools 500: ${"E".repeat(299)}F` }]);
    expect((await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true })).skipped).toBeUndefined();
  });

  it("syncs a toolset server as its inner tools, describing at most 16 toolsets", async () => {
    saveMcpServers([http("epic-mcp", true, "http://127.0.0.1:8123/mcp")]);
    connect = () => ({ ok: true, tools: tools("list_toolsets", "describe_toolset", "call_tool") });
    const listed = Array.from({ length: 20 }, (_, i) => `Extra.Set${i}`);
    call = (req) => {
      const args = req.body?.arguments as Record<string, string>;
      if (req.body?.tool === "list_toolsets")
        return { ok: true, result: { content: [{ type: "text", text: JSON.stringify({ ok: true, result: { toolsets: listed } }) }] } };
      const set = args.toolset_name;
      if (set === "EditorToolset.EditorAppToolset")
        return {
          ok: true,
          result: {
            tools: [{ name: "EditorToolset.EditorAppToolset.take_capture", description: " A  picture\n of the view ", inputSchema: { type: "object" } }],
          },
        };
      if (set === "Extra.Set0")
        return { ok: true, result: { tools: [{ full_name: "Extra.Set0.set_material", parameters: { type: "object" } }, { name: "no_schema" }] } };
      return { ok: false, error: "unknown toolset" };
    };
    const result = await syncMcpToolsForSession("s1", TOKEN);
    expect(result.results).toMatchObject([{ serverId: "epic-mcp", ok: true, toolCount: 2 }]);
    const described = host
      .to("/call")
      .filter((r) => r.body?.tool === "describe_toolset")
      .map((r) => (r.body?.arguments as { toolset_name: string }).toolset_name);
    expect(described).toHaveLength(16);
    expect(described.slice(0, 5)).toEqual([
      "editor_toolset.toolsets.actor.ActorTools",
      "editor_toolset.toolsets.scene.SceneTools",
      "EditorToolset.EditorAppToolset",
      "ToolsetRegistry.AgentSkillToolset",
      "Extra.Set0",
    ]);
    expect(posts()[0].servers[0].tools).toEqual([
      {
        name: "take_capture",
        description: "A picture of the view",
        annotations: null,
        full_name: "EditorToolset.EditorAppToolset.take_capture",
        via: { metaTool: "call_tool", toolsetName: "EditorToolset.EditorAppToolset", callName: "take_capture" },
        input_schema: { type: "object" },
      },
      {
        name: "set_material",
        description: "",
        annotations: null,
        full_name: "Extra.Set0.set_material",
        via: { metaTool: "call_tool", toolsetName: "Extra.Set0", callName: "set_material" },
        input_schema: { type: "object" },
      },
    ]);
  });

  it("names a host that is not ready by its code and keeps the sync stale", async () => {
    saveMcpServers([
      {
        id: "revit",
        display_name: "Revit",
        source: "verified",
        enabled: true,
        transport: { kind: "stdio", command: "python", args: ["-m", "revit_mcp_server.mcp_server"] },
      },
    ]);
    shell.commands.set("revit_bridge_status", () => ({ pythonReady: true, healthy: false, needsUpdate: false }));
    const result = await syncMcpToolsForSession("s1", TOKEN, { skipIfFresh: true });
    expect(result.results).toEqual([
      { serverId: "revit", displayName: "Revit", ok: false, error: new HostNotReady("host_down").message, errorCode: "host_down" },
    ]);
    expect(host.to("/connect")).toHaveLength(0);
    expect(formatMcpSyncNotice(result, "es")?.message).toBe("Revit no está abierto o no responde. Ábrelo y vuelve a enviar tu mensaje.");
  });
});

describe("toolsCapsHash", () => {
  const fixture = [
    { name: "spawn_actor", inputSchema: { type: "object", properties: { label: { type: "string" } }, required: ["label"] } },
    { name: "Ping_editor", input_schema: { type: "object" } },
    { name: "échelle" },
    {
      name: "b_tool",
      inputSchema: { type: "object", properties: { x: { type: "number" } } },
      via: { metaTool: "call_tool", toolsetName: "Kit.Tools", callName: "b_tool" },
    },
  ];

  it("is the same in any order and equals the value computed outside the page", async () => {
    // python3: sha256 of json.dumps(caps, separators=(",", ":"), ensure_ascii=False), first 16 hex digits.
    expect(await toolsCapsHash(fixture)).toBe("b0346dd91f77333a");
    expect(await toolsCapsHash([...fixture].reverse())).toBe("b0346dd91f77333a");
    expect(await toolsCapsHash(fixture.slice(1))).not.toBe("b0346dd91f77333a");
  });
});

describe("resyncChangedCatalogs", () => {
  it("sends a changed tool list again once, concurrent callers sharing the run", async () => {
    saveMcpServers([http("unreal-mcp")]);
    await syncMcpToolsForSession("s1", TOKEN);
    let listed = 0;
    const original = host;
    original.uninstall();
    host = installFakeMcpHost(shell, async (req) => {
      if (req.path !== "/tools") return { ok: false, error: "unexpected" };
      listed++;
      return { ok: true, tools: tools("ping_editor", "build_pcg_city"), catalogVersion: "v2" };
    });
    observeCatalogVersion("unreal-mcp", "v2");
    await Promise.all([resyncChangedCatalogs("s1", TOKEN), resyncChangedCatalogs("s1", TOKEN)]);
    await resyncChangedCatalogs("s1", TOKEN);
    expect(listed).toBe(1);
    expect(posts()).toHaveLength(2);
    expect(posts()[1].servers[0].tools.map((t) => t.name)).toEqual(["ping_editor", "build_pcg_city"]);
    expect(posts()[1].servers[0].caps_hash).toMatch(/^[0-9a-f]{16}$/);
    expect(posts()[1].servers[0].caps_hash).not.toBe(posts()[0].servers[0].caps_hash);
  });

  it("gives nothing to wait for while no tool list changed, and the run once one has", async () => {
    saveMcpServers([http("unreal-mcp")]);
    await syncMcpToolsForSession("s1", TOKEN);
    expect(resyncChangedCatalogs("s1", TOKEN)).toBeNull();
    observeCatalogVersion("unreal-mcp", "v2");
    const run = resyncChangedCatalogs("s1", TOKEN);
    expect(run).toBeInstanceOf(Promise);
    expect(resyncChangedCatalogs("s1", TOKEN)).toBe(run);
    await run;
  });

  it("posts under the session of the tool result, not the last session that synced", async () => {
    installMcpToolSync();
    saveMcpServers([http("unreal-mcp")]);
    // A turn of another chat synced last; the tool result being posted belongs to "s1".
    await chatDeps().syncMcpToolsForSession!("s2", "hello", TOKEN);
    host.uninstall();
    host = installFakeMcpHost(shell, () => ({ ok: true, tools: tools("ping_editor", "build_pcg_city"), catalogVersion: "v2" }));
    observeCatalogVersion("unreal-mcp", "v2");
    await chatDeps().resyncChangedCatalogs!(TOKEN, "s1");
    expect(posts().map((p) => p.session_id)).toEqual(["s2", "s1"]);
  });
});

describe("formatMcpSyncNotice", () => {
  const ok = (id: string) => ({ serverId: id, displayName: id, ok: true, toolCount: 3 });
  it.each([
    ["skipped", { results: [ok("a")], skipped: true }, "en", null],
    ["empty", { results: [] }, "en", null],
    ["all ready", { results: [ok("Blender"), ok("Houdini")] }, "es", { type: "success", title: "Blender, Houdini listo para usar", message: "" }],
    [
      "a remote failure among successes",
      { results: [ok("Blender"), { serverId: "canva", displayName: "Canva", ok: false, error: "fetch failed: ECONNREFUSED" }] },
      "en",
      {
        type: "info",
        title: "We couldn't connect Canva",
        message: "There's no internet connection. Check your network, then send your message again. · Blender ready to use",
      },
    ],
    [
      "an update needed",
      { results: [{ serverId: "revit", displayName: "Revit", ok: false, error: "x", errorCode: "needs_update" }] },
      "en",
      {
        type: "error",
        title: "We couldn't connect Revit",
        message:
          "Revit needs an update first: the installed add-in freezes the app when it creates elements. Close the app, open Integrations → Revit and press Connect.",
      },
    ],
  ] as const)("%s", (_name, result, locale, notice) => {
    expect(formatMcpSyncNotice(result as never, locale)).toEqual(notice);
  });
});
