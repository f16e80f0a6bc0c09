// @vitest-environment node
// The set-up flows with the fake shell for back-end commands, a fake MCP host and the service stand-in.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { clearServerTools } from "../mcp/mcpRegistry";
import { resetClientContextCache } from "../service/clientContext";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { useServiceStandin } from "../test/pageStandin";
import { integrationKind, resetBundledRuntime } from "./catalog";
import { HostNotReady, mcpErrorKind } from "../mcp/connectorErrors";
import type { CatalogEntry } from "../mcp/connectorService";
import { connectorState, installedRecord } from "./connectorStore";
import { installFakeMcpHost, type FakeMcpHost } from "../mcp/fakeMcpHost";
import { FLOW_TEXTS } from "../i18n/areas/integrationFlows";
import { normalizeAutodeskStatus } from "../mcp/hostReady";
import { loadMcpServers, saveMcpServers, type McpServerConfig } from "../mcp/mcpServerList";
import { resetSecretsCache } from "../mcp/mcpSecrets";
import { connectIntegration, installIntegration, primaryIntegrationAction, unrealFailureText, type FlowContext, type FlowToast } from "./setupFlows";

interface Standin {
  url: string;
  close(): Promise<void>;
  state: { connectors: { accounts: Map<string, { tokens: { access_token: string } }> } };
}

const TOKEN = "flows-token";
const en = FLOW_TEXTS.en;
let catalog: CatalogEntry[];
let shell: FakeShell;
let host: FakeMcpHost;
let toasts: FlowToast[];
let phases: (string | null)[];
let progress: ({ done: number; total: number } | null)[];

const entry = (id: string) => catalog.find((e) => e.id === id)!;
const ctx = (over: Partial<FlowContext> = {}): FlowContext => ({
  locale: "en",
  token: TOKEN,
  toast: (t) => toasts.push(t),
  onPhase: (p) => phases.push(p),
  onProgress: (p) => progress.push(p),
  ...over,
});
const server = (id: string, enabled: boolean, name = id): McpServerConfig => ({
  id,
  display_name: name,
  source: "verified",
  enabled,
  transport: { kind: "http", url: id === "epic-mcp" ? "http://127.0.0.1:8123/mcp" : "http://127.0.0.1:8001/mcp" },
});
const record = (id: string, connectionStatus = "idle") => ({ catalogId: id, installedAt: "2026-01-01T00:00:00.000Z", connectionStatus });

const service = useServiceStandin<Standin["state"]>({ [TOKEN]: "ana" });
beforeAll(async () => {
  catalog = (
    (await (await fetch(`${service.current().url}/api/mcp/catalog`, { headers: { authorization: `Bearer ${TOKEN}` } })).json()) as { servers: CatalogEntry[] }
  ).servers;
});

let standin: Standin;
beforeEach(() => {
  standin = service.current() as Standin;
  localStorage.clear();
  toasts = [];
  phases = [];
  progress = [];
  resetClientContextCache();
  resetBundledRuntime();
  resetSecretsCache();
  clearServerTools();
  standin.state.connectors.accounts.clear();
  shell = installFakeShell();
  shell.commands.set("get_client_context", () => ({ os: "linux", home_dir: "/home/ana", desktop_dir: "", downloads_dir: "", username: "ana" }));
  shell.commands.set("mcp_secrets_set", () => null);
  shell.commands.set("get_bundled_mcp_runtime", () => ({ uv_command: "/opt/corvantis/uv", server_dirs: { blender: "/opt/corvantis/blender-mcp" } }));
  host = installFakeMcpHost(shell, (req) => (req.path === "/connect" ? { ok: true, tools: [{ name: "ping" }] } : { ok: true }));
});

afterEach(() => {
  host.uninstall();
  shell.uninstall();
  vi.useRealTimers();
});

describe("kinds and error kinds", () => {
  it.each([
    ["autodesk-revit", "revitAutodesk"],
    ["Autodesk-Revit", "revitAutodesk"],
    ["autodesk-revit-beta", "revit"],
    ["blender-revit", "blender"],
    ["houdini-epic", "houdini"],
    ["revit", "revit"],
    ["epic-mcp", "epic"],
    ["unreal-epic", "epic"],
    ["unreal-mcp", "unreal"],
    ["canva", "canva"],
    ["figma", null],
  ])("%s is %s", (id, kind) => {
    expect(integrationKind(id)).toBe(kind);
  });

  const cause = (message: string, inner?: unknown) =>
    Object.assign(new Error("outer"), { cause: inner ? Object.assign(new Error(message), { cause: inner }) : new Error(message) });
  it.each([
    [new HostNotReady("not_installed"), "not_installed", "not_installed"],
    [new HostNotReady("needs_update"), "needs_update", "needs_update"],
    [new HostNotReady("host_down"), "app_closed", "app_closed"],
    ["bridge needs_update", "needs_update", "needs_update"],
    ["Install the connector first", "not_installed", "not_installed"],
    ["Only loopback MCP URLs are allowed (127.0.0.1, localhost, ::1)", "bad_address", "bad_address"],
    ["scheme not allowed for this URL", "bad_address", "bad_address"],
    ["HTTP 401", "sign_in", "sign_in"],
    ["Sign-in required", "sign_in", "sign_in"],
    ["connect canva timed out after 45s", "network", "app_closed"],
    ["connect ECONNREFUSED 127.0.0.1:9876", "network", "app_closed"],
    ["No connection could be made because the target machine actively refused it. (os error 10061)", "network", "app_closed"],
    [cause("wrapped", new Error("Failed to fetch")), "network", "app_closed"],
    [cause("level one", cause("level two", new Error("timed out"))), "generic", "generic"],
    ["connect of blender was overtaken by a later connect or disconnect", "generic", "generic"],
    ["something else", "generic", "generic"],
  ] as const)("%s: remote %s, local %s", (err, remote, local) => {
    expect([mcpErrorKind(err, true), mcpErrorKind(err, false)]).toEqual([remote, local]);
  });
});

describe("connect and the one-connector rule", () => {
  it("switches the plug-in's server off when Blender connects, and says so", async () => {
    saveMcpServers([server("unreal-mcp", true, "Unreal Engine")]);
    shell.commands.set("setup_blender_bridge", () => ({ ok: true }));
    await primaryIntegrationAction(entry("blender"), {}, ctx());
    expect(toasts).toEqual([
      { type: "success", title: "Blender connected", message: "Unreal Engine was disconnected: only one connector can be on at a time." },
    ]);
    expect(loadMcpServers().map((s) => [s.id, s.enabled])).toEqual([
      ["unreal-mcp", false],
      ["blender", true],
    ]);
    expect(host.to("/connect")[0].body).toEqual({
      serverId: "blender",
      transport: "stdio",
      command: "/opt/corvantis/uv",
      args: ["--directory", "/opt/corvantis/blender-mcp", "run", "blender-mcp"],
      env: { BLENDER_MCP_HOST: "localhost", BLENDER_MCP_PORT: "9876" },
    });
    expect([connectorState("blender"), phases]).toEqual(["connected", ["installing", null, "connecting", null]]);
  });

  it("keeps the plug-in's server on when the editor's own server connects", async () => {
    saveMcpServers([server("unreal-mcp", true, "Unreal Engine"), server("epic-mcp", false, "Epic Editor")]);
    localStorage.setItem("corvantis.integrations.installed", JSON.stringify([record("unreal-mcp", "connected"), record("epic-mcp")]));
    expect(await connectIntegration(entry("epic-mcp"), {}, ctx())).toBe(true);
    expect(toasts).toEqual([{ type: "success", title: "Epic Editor connected", message: "Works together with Unreal Engine." }]);
    expect(loadMcpServers().every((s) => s.enabled)).toBe(true);
  });

  it("asks to install first when there is no server", async () => {
    expect(await connectIntegration(entry("houdini"), {}, ctx({ locale: "es" }))).toBe(false);
    expect(toasts).toEqual([{ type: "error", title: "Instalación requerida", message: "Instala este conector antes de conectar." }]);
  });

  it("fails a remote connector without a token with the generic text", async () => {
    saveMcpServers([{ ...server("canva", false, "Canva"), transport: { kind: "http", url: "https://mcp.canva.example/mcp" } }]);
    expect(await connectIntegration(entry("canva"), {}, ctx({ token: null }))).toBe(false);
    expect(toasts).toEqual([{ type: "error", title: "Couldn't connect", message: "We couldn't connect Canva. Press Try again." }]);
    expect(installedRecord("canva")).toBeUndefined();
    expect(host.requests).toEqual([]);
  });

  it("shows the credential store's own error when it refuses the connector's secret", async () => {
    shell.commands.set("mcp_secrets_set", () => Promise.reject(new Error("could not save the MCP server secrets: no Secret Service")));
    await installIntegration(entry("houdini"), ctx());
    toasts = [];
    expect(await connectIntegration(entry("houdini"), { HOUDINI_API_TOKEN: "hou-secret" }, ctx())).toBe(false);
    const text = "could not save the MCP server secrets: no Secret Service";
    expect(toasts).toEqual([{ type: "error", title: "Couldn't connect", message: text }]);
    expect(installedRecord("houdini")?.lastError).toBe(text);
    expect(host.to("/connect")).toEqual([]);
  });

  it("signs a remote connector in through the host and hands the account to the service", async () => {
    host.uninstall();
    host = installFakeMcpHost(shell, (req) =>
      req.path === "/export-account" ? { ok: true, tokens: { access_token: "acc" }, clientInformation: { client_id: "c" } } : { ok: true, tools: [] },
    );
    saveMcpServers([{ ...server("canva", false, "Canva"), transport: { kind: "http", url: "https://mcp.canva.example/mcp" } }]);
    localStorage.setItem("corvantis.integrations.installed", JSON.stringify([record("canva")]));
    expect(await connectIntegration(entry("canva"), {}, ctx())).toBe(true);
    expect(host.requests.map((r) => r.path)).toEqual(["/forget-account", "/connect", "/export-account", "/forget-account"]);
    expect(standin.state.connectors.accounts.get("ana|canva")).toEqual({
      tokens: { access_token: "acc" },
      clientInformation: { client_id: "c" },
      discovery: {},
    });
    expect([connectorState("canva"), toasts[0].title]).toEqual(["connected", "Canva connected"]);
  });
});

describe("the Unreal install", () => {
  const installResult = {
    needsBuild: false,
    projectPath: "/p/City.uproject",
    url: "http://127.0.0.1:8001/mcp",
    projectName: "City",
    pluginsMissing: [] as string[],
  };

  it("builds only when asked, showing [done/total] lines, and toasts by the result", async () => {
    const cases = [
      { result: installResult, builds: 0, toast: { type: "success", title: "Unreal Engine installed", message: en.unrealReady("City") } },
      {
        result: { ...installResult, uprojectReadOnly: true },
        builds: 0,
        toast: { type: "info", title: "Unreal Engine installed", message: en.unrealReadOnly("City") },
      },
      {
        result: { ...installResult, needsBuild: true, pluginsMissing: ["PCGToolset"] },
        builds: 1,
        toast: {
          type: "info",
          title: "Unreal Engine installed",
          message: `${en.unrealReady("City")} Your engine does not include PCG Toolset: Corvantis works, without those tools.`,
        },
      },
    ];
    for (const c of cases) {
      localStorage.clear();
      toasts = [];
      progress = [];
      let builds = 0;
      shell.dialogAnswers.push("/p/City.uproject");
      shell.commands.set("install_unreal_plugin", ({ projectPath }) => (projectPath === "/p/City.uproject" ? c.result : Promise.reject(new Error("bad path"))));
      shell.commands.set("build_unreal_plugin", async () => {
        builds++;
        for (const line of ["[12/40] Compile Module.Corvantis.cpp", "  [40/40] Link", "[5/0] odd", "[41/40] odd", "Building..."])
          shell.deliver("unreal-plugin-build", { line });
        return { ok: true };
      });
      await primaryIntegrationAction(entry("unreal-mcp"), {}, ctx());
      expect([builds, toasts]).toEqual([c.builds, [c.toast]]);
      expect(progress.filter(Boolean)).toEqual(
        c.builds
          ? [
              { done: 12, total: 40 },
              { done: 40, total: 40 },
            ]
          : [],
      );
      // The plug-in's server is installed; the user opens the project and presses Connect.
      expect([connectorState("unreal-mcp"), host.to("/connect").length]).toEqual(["installed", 0]);
    }
    // After a build the listener is gone: a late line changes nothing.
    shell.deliver("unreal-plugin-build", { line: "[1/2] late" });
    expect(progress.filter(Boolean)).toHaveLength(2);
  });

  it.each([
    ["unreal_running", en.unrealRunning],
    ["unreal_project_missing: /x", en.unrealProjectMissing],
    ["unreal_project_ambiguous", en.unrealAmbiguous],
    ["unreal_plugin_missing", en.unrealPluginMissing],
    ["unreal_engine_not_found", en.unrealEngineNotFound],
    ["unreal_toolchain_missing", en.unrealToolchain],
    [
      `unreal_build_failed: ${"e".repeat(300)}`,
      `The plugin did not compile for your engine (${"e".repeat(240)}). The full log is in the app's logs folder (unreal-plugin-build.log).`,
    ],
    ["unreal_build_failed:   ", "The plugin did not compile for your engine. The full log is in the app's logs folder (unreal-plugin-build.log)."],
    ["setup_failed", en.unrealFailed],
    [
      "unreal_project_link: /p/Game/Config/DefaultEditorPerProjectUserSettings.ini is a link to another place, and the set-up writes nothing through links inside a project.",
      "/p/Game/Config/DefaultEditorPerProjectUserSettings.ini in that project is a link to another place, and nothing is written through it. Replace it with the real file or folder, then press Install again.",
    ],
  ])("%s", (code, text) => {
    expect(unrealFailureText(new Error(code), en)).toBe(text);
  });

  it("stops quietly when no project is chosen and toasts a failing dialog", async () => {
    shell.dialogAnswers.push(null, new Error("no display"));
    await installIntegration(entry("unreal-mcp"), ctx());
    await installIntegration(entry("unreal-mcp"), ctx());
    expect(toasts).toEqual([{ type: "error", title: en.unrealFailed, message: en.unrealFailed }]);
    expect(loadMcpServers()).toEqual([]);
  });
});

describe("Revit", () => {
  it("installs instead of connecting when the bridge needs an update", async () => {
    saveMcpServers([
      {
        id: "revit",
        display_name: "Revit",
        source: "verified",
        enabled: false,
        transport: { kind: "stdio", command: "py", args: ["-m", "revit_mcp_server.mcp_server"] },
      },
    ]);
    localStorage.setItem("corvantis.integrations.installed", JSON.stringify([record("revit")]));
    shell.commands.set("revit_bridge_status", () => ({ pythonReady: true, needsUpdate: true, healthy: true, pythonPath: "C:\\py.exe" }));
    shell.commands.set("setup_revit_bridge", () => ({ pythonPath: "C:\\new\\python.exe" }));
    await primaryIntegrationAction(entry("revit"), {}, ctx());
    expect(toasts).toEqual([{ type: "success", title: "Ozmira Model Bridge updated", message: en.revitReady }]);
    expect(host.to("/connect")).toEqual([]);
    expect(loadMcpServers()[0].transport).toEqual({
      kind: "stdio",
      command: "C:\\new\\python.exe",
      args: ["-m", "revit_mcp_server.mcp_server"],
      env: { MCP_REVIT_MODE: "bridge", MCP_REVIT_APPROVAL_MODE: "auto" },
    });
  });

  it.each([
    ["revit_not_installed", false, en.revitNotInstalled],
    ["revit_windows_only", false, en.revitNotInstalled],
    ["revit_running", false, en.revitRunning],
    ["revit_running", true, en.revitRunningUpdate],
    ["download_failed", false, en.revitDownload],
    ["checksum_failed", false, en.revitDownload],
    ["setup_failed", false, en.revitFailed],
    ["", false, en.revitFailed],
  ])("install failure %s (installed before: %s)", async (code, before, text) => {
    if (before) localStorage.setItem("corvantis.integrations.installed", JSON.stringify([record("revit")]));
    shell.commands.set("setup_revit_bridge", () => (code ? Promise.reject(new Error(code)) : { pythonPath: "" }));
    expect(await installIntegration(entry("revit"), ctx())).toBe(false);
    expect(toasts).toEqual([{ type: "error", title: en.revitFailed, message: text }]);
    expect(loadMcpServers()).toEqual([]);
  });

  it("builds the bridge's entry again when it is missing, rather than report an update that did not happen", async () => {
    localStorage.setItem("corvantis.integrations.installed", JSON.stringify([record("revit")]));
    shell.commands.set("setup_revit_bridge", () => ({ pythonPath: "C:\\py.exe" }));
    expect(await installIntegration(entry("revit"), ctx())).toBe(true);
    expect(loadMcpServers().map((s) => [s.id, s.transport])).toEqual([
      [
        "revit",
        {
          kind: "stdio",
          command: "C:\\py.exe",
          args: ["-m", "revit_mcp_server.mcp_server"],
          env: { MCP_REVIT_MODE: "bridge", MCP_REVIT_APPROVAL_MODE: "auto" },
        },
      ],
    ]);
    expect(toasts).toEqual([{ type: "success", title: "Ozmira Model Bridge updated", message: en.revitReady }]);
  });

  it.each([
    ["the status command fails (Windows only)", { revit_autodesk_status: () => Promise.reject(new Error("revit_windows_only")) }],
    [
      "the installer command fails",
      { revit_autodesk_status: () => ({ code: "addon_missing" }), install_revit_autodesk: () => Promise.reject(new Error("setup_failed")) },
    ],
  ])("Autodesk install ends in its error toast when %s", async (_name, commands) => {
    for (const [name, answer] of Object.entries(commands)) shell.commands.set(name, answer);
    await expect(primaryIntegrationAction(entry("autodesk-revit"), {}, ctx())).resolves.toBeUndefined();
    expect(toasts).toEqual([{ type: "error", title: en.autodeskFailedTitle, message: en.autodeskGet }]);
    expect([loadMcpServers(), connectorState("autodesk-revit"), phases]).toEqual([[], null, ["installing", null]]);
  });

  it.each([
    ["tiers and a reported code", { code: "revit_version_too_old", tiers: { read: " C:\\r.exe ", write: "" } }, "revit_version_too_old", "read"],
    ["ok without a tier", { code: "ok", tiers: { experimental: "  " } }, "addon_missing", null],
    ["an unknown code with a tier", { code: "weird", tiers: { write: "w.exe", read: "r.exe" } }, "ok", "write"],
    ["an unknown code without a tier", { code: "weird" }, "addon_missing", null],
    ["the best tier first", { tiers: { read: "r", experimental: "x" }, revitRunning: "true" }, "ok", "experimental"],
  ])("Autodesk status: %s", (_name, raw, code, tier) => {
    const status = normalizeAutodeskStatus(raw);
    expect([status.code, status.bestTier, status.revitRunning]).toEqual([code, tier, false]);
  });

  it("looks for the add-on every 5 s after the installer started, for at most 10 minutes", async () => {
    vi.useFakeTimers();
    let looks = 0;
    shell.commands.set("revit_autodesk_status", () => {
      looks++;
      return { code: "addon_missing" };
    });
    shell.commands.set("install_revit_autodesk", () => ({ code: "installer_launched", status: { code: "addon_missing" } }));
    const flow = installIntegration(entry("autodesk-revit"), ctx());
    await vi.advanceTimersByTimeAsync(4_999);
    expect(looks).toBe(1); // the first read before the installer
    await vi.advanceTimersByTimeAsync(1);
    expect(looks).toBe(2);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(await flow).toBe(false);
    expect(looks).toBe(121);
    expect(toasts).toEqual([{ type: "info", title: en.autodeskStopped }]);

    // Found on the third look: installed with the best tier's launch.
    looks = 0;
    toasts = [];
    shell.commands.set("revit_autodesk_status", () => (++looks < 3 ? { code: "addon_missing" } : { tiers: { write: "C:\\w.exe" } }));
    const found = installIntegration(entry("autodesk-revit"), ctx());
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await found).toBe(true);
    expect(loadMcpServers()[0].transport).toEqual({
      kind: "stdio",
      command: "C:\\w.exe",
      args: ["--ManageConfigurationWithAutodeskRevitPluginInstaller=true"],
    });
    expect(toasts).toEqual([{ type: "success", title: "Autodesk Revit MCP installed" }]);
  });
});
