// The hub's screens with the fake shell, a fake MCP host and the catalogue served by a stubbed fetch.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearServerTools } from "../mcp/mcpRegistry";
import { resetClientContextCache } from "../service/clientContext";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { resetBundledRuntime } from "./catalog";
import type { CatalogEntry } from "../mcp/connectorService";
import { installFakeMcpHost, type FakeMcpHost } from "../mcp/fakeMcpHost";
import { featuredIndex, mainButtonLabel } from "./hubModel";
import { HUB_TEXTS } from "../i18n/areas/integrationsHub";
import { IntegrationsHub } from "./IntegrationsHub";
import { loadMcpServers, saveMcpServers } from "../mcp/mcpServerList";
import { resetSecretsCache } from "../mcp/mcpSecrets";
import * as flows from "./setupFlows";
import { FLOW_TEXTS } from "../i18n/areas/integrationFlows";
import { TOAST_DURATION_MS } from "../look/toast/ToastProvider";
import { TEST_WAIT_MS } from "../test/waits";
import { expectTabStaysIn } from "../test/focusTrap";

const en = HUB_TEXTS.en;
const CATALOG: CatalogEntry[] = [
  { id: "blender", display_name: "Blender", transport: "stdio", command: "uv", args: ["run", "blender-mcp"], env_keys: [] },
  {
    id: "unreal-mcp",
    display_name: "Unreal Engine",
    transport: "http",
    url: "http://127.0.0.1:8001/mcp",
    env_keys: [{ key: "MCP_HTTP_URL", default: "http://127.0.0.1:8001/mcp" }],
  },
  { id: "autodesk-revit", display_name: "Autodesk Revit MCP", transport: "stdio", command: "x.exe", args: [] },
];
let shell: FakeShell;
let host: FakeMcpHost;
let toasts: string[];
let connectGate: Promise<void>;

function showHub() {
  return render(
    <IntegrationsHub accessToken="tok" onClose={() => {}} onConnectorReady={() => {}} onUseExample={() => {}} onToast={(text) => toasts.push(text)} />,
  );
}
/** Opens a connector from the catalogue: its row, or the featured card. */
async function openConnector(name: string) {
  await screen.findByTestId("connector-featured");
  const target = [...document.querySelectorAll<HTMLElement>(".connector-row, .connector-featured")].find((b) => b.textContent?.includes(name));
  fireEvent.click(target!);
}
const installed = (...ids: string[]) =>
  localStorage.setItem(
    "corvantis.integrations.installed",
    JSON.stringify(ids.map((catalogId) => ({ catalogId, installedAt: "2026-01-01T00:00:00Z", connectionStatus: "idle" }))),
  );

beforeEach(() => {
  localStorage.clear();
  toasts = [];
  resetClientContextCache();
  resetBundledRuntime();
  resetSecretsCache();
  clearServerTools();
  vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "http://127.0.0.1:8787");
  vi.stubGlobal("fetch", async (url: string) => {
    if (String(url).endsWith("/api/mcp/catalog")) return new Response(JSON.stringify({ servers: CATALOG }), { status: 200 });
    return new Response("{}", { status: 404 });
  });
  shell = installFakeShell();
  shell.commands.set("get_client_context", () => ({ os: "linux", home_dir: "/h", desktop_dir: "", downloads_dir: "", username: "u" }));
  shell.commands.set("get_bundled_mcp_runtime", () => ({ uv_command: null, server_dirs: {} }));
  shell.commands.set("mcp_secrets_set", () => null);
  connectGate = Promise.resolve();
  host = installFakeMcpHost(shell, async (req) => {
    await connectGate;
    return req.path === "/connect" ? { ok: true, tools: [{ name: "only_tool" }] } : { ok: true };
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  host.uninstall();
  shell.uninstall();
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

describe("the catalogue", () => {
  it.each([
    ["nothing installed: the first", [], 0],
    ["the first installed", ["autodesk-revit", "unreal-mcp"], 1],
  ])("features %s", (_name, ids, index) => {
    expect(featuredIndex(CATALOG, (id) => (ids as string[]).includes(id))).toBe(index);
  });

  it("shows the first installed entry large, and switching tabs closes an open detail panel", async () => {
    installed("unreal-mcp");
    showHub();
    const featured = await screen.findByTestId("connector-featured");
    expect(featured.textContent).toContain("Unreal Engine");
    expect(featured.textContent).toContain("Installed");
    await openConnector("Blender");
    expect(await screen.findByText(en.kinds.blender.description)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Plugins" }));
    fireEvent.click(screen.getByRole("button", { name: "Connectors" }));
    expect(await screen.findByTestId("connector-featured")).toBeTruthy();
    expect(screen.queryByText(en.kinds.blender.description)).toBeNull();
  });
});

describe("the detail panel's main button", () => {
  it.each([
    ["not installed", null, null, null, "Connect"],
    ["installed", "installed", null, null, "Connect"],
    ["connected", "connected", null, null, "Disconnect"],
    ["in error", "error", null, null, "Try again"],
    ["installing", null, "installing", null, "Installing…"],
    ["compiling, no line yet", null, "compiling", null, "Compiling for your engine…"],
    ["compiling", null, "compiling", { done: 12, total: 40 }, "Compiling for your engine… 12/40"],
    ["signing in", null, "signing_in", null, "Opening your browser…"],
    ["disconnecting", "connected", "disconnecting", null, "Disconnecting…"],
  ] as const)("%s", (_name, state, phase, progress, label) => {
    expect(mainButtonLabel(en, state, phase, progress)).toBe(label);
  });

  it("is disabled and shows the build's progress while the plug-in compiles", async () => {
    let finishBuild = () => {};
    shell.dialogAnswers.push("/p/City.uproject");
    shell.commands.set("install_unreal_plugin", () => ({ needsBuild: true, projectPath: "/p/City.uproject", projectName: "City" }));
    shell.commands.set("build_unreal_plugin", () => new Promise<void>((resolve) => (finishBuild = resolve)));
    showHub();
    await openConnector("Unreal Engine");
    fireEvent.click(await screen.findByRole("button", { name: "Connect" }));
    const button = await screen.findByRole("button", { name: "Compiling for your engine…" });
    expect(button).toHaveProperty("disabled", true);
    act(() => shell.deliver("unreal-plugin-build", { line: "[12/40] Compile Module.Corvantis.cpp" }));
    expect(button.textContent).toBe("Compiling for your engine… 12/40");
    act(() => shell.deliver("unreal-plugin-build", { line: "[5/0] nothing" }));
    expect(button.textContent).toBe("Compiling for your engine… 12/40");
    await act(async () => finishBuild());
    await waitFor(() =>
      expect(toasts).toEqual([
        `Unreal Engine installed · ${"City is ready: Corvantis and Epic's tools turn on by themselves. Open the project, then press Connect."}`,
      ]),
    );
    expect((await screen.findByRole("button", { name: "Connect" })).hasAttribute("disabled")).toBe(false);
  });

  it("asks before uninstalling: Escape cancels, and Autodesk's dialog offers removing the add-on", async () => {
    installed("autodesk-revit", "unreal-mcp");
    saveMcpServers([
      { id: "unreal-mcp", display_name: "Unreal Engine", source: "verified", enabled: false, transport: { kind: "http", url: "http://127.0.0.1:8001/mcp" } },
    ]);
    showHub();
    await openConnector("Unreal Engine");
    fireEvent.click(await screen.findByRole("button", { name: "Uninstall" }));
    expect(screen.getByRole("alertdialog", { name: "Uninstall Unreal Engine?" })).toBeTruthy();
    expect(screen.queryByText(en.removeAddon)).toBeNull();
    expect(document.body.style.overflow).toBe("hidden");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(document.body.style.overflow).toBe("");

    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    await openConnector("Autodesk Revit MCP");
    fireEvent.click(await screen.findByRole("button", { name: "Uninstall" }));
    expect(screen.getByText(en.removeAddon)).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox"));
    fireEvent.click(screen.getAllByRole("button", { name: "Uninstall" }).at(-1)!);
    await waitFor(() => expect(toasts).toEqual(["Autodesk Revit MCP uninstalled"]));
    expect(shell.calls.map((c) => c.cmd)).toContain("open_installed_apps_settings");
  });
});

describe("the hub's keys", () => {
  it("takes the focus when it opens, closes on Escape without the key reaching the screen, and gives the focus back", async () => {
    const opener = document.createElement("button");
    document.body.append(opener);
    opener.focus();
    const onClose = vi.fn();
    const behind = vi.fn();
    window.addEventListener("keydown", behind);
    try {
      const view = render(<IntegrationsHub accessToken="tok" onClose={onClose} onConnectorReady={() => {}} onUseExample={() => {}} onToast={() => {}} />);
      await screen.findByTestId("connector-featured");
      const hub = screen.getByRole("dialog", { name: "Integrations" });
      expect(hub.contains(document.activeElement)).toBe(true);

      fireEvent.keyDown(document.activeElement!, { key: "Escape" });
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(behind).not.toHaveBeenCalled();

      // The uninstall question takes Escape for itself.
      installed("unreal-mcp");
      fireEvent.click(screen.getByRole("button", { name: "Connectors" }));
      await openConnector("Unreal Engine");
      fireEvent.click(await screen.findByRole("button", { name: "Uninstall" }));
      expect(screen.getByRole("alertdialog").contains(document.activeElement)).toBe(true);
      fireEvent.keyDown(document.activeElement!, { key: "Escape" });
      expect(screen.queryByRole("alertdialog")).toBeNull();
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(behind).not.toHaveBeenCalled();

      view.unmount();
      expect(document.activeElement).toBe(opener);
    } finally {
      window.removeEventListener("keydown", behind);
      opener.remove();
    }
  });

  it("keeps Tab and Shift+Tab among its own controls, and the focus from the screen behind", async () => {
    render(
      <>
        <button type="button">behind</button>
        <IntegrationsHub accessToken="tok" onClose={() => {}} onConnectorReady={() => {}} onUseExample={() => {}} onToast={() => {}} />
      </>,
    );
    await screen.findByTestId("connector-featured");
    const hub = screen.getByRole("dialog", { name: "Integrations" });
    expectTabStaysIn(hub);
    screen.getByRole("button", { name: "behind" }).focus();
    expect(hub.contains(document.activeElement)).toBe(true);
  });
});

describe("a failing flow", () => {
  it.each([
    [
      "Autodesk's status command refusing on this system",
      () => shell.commands.set("revit_autodesk_status", () => Promise.reject(new Error("revit_windows_only"))),
      `${FLOW_TEXTS.en.autodeskFailedTitle} · ${FLOW_TEXTS.en.autodeskGet}`,
    ],
    [
      "one that escapes its flow",
      () => vi.spyOn(flows, "primaryIntegrationAction").mockRejectedValueOnce(new Error("the back end is gone")),
      "Error · the back end is gone",
    ],
  ])("%s ends in an error toast and gives the button back", async (_name, breakIt, toast) => {
    breakIt();
    showHub();
    await openConnector("Autodesk Revit MCP");
    fireEvent.click(await screen.findByRole("button", { name: "Connect" }));
    await waitFor(() => expect(toasts).toEqual([toast]));
    expect((await screen.findByRole("button", { name: "Connect" })).hasAttribute("disabled")).toBe(false);
  });
});

describe("the hub's toasts", () => {
  it("shows a toast that follows another at once only after the first was on screen for its time", async () => {
    installed("unreal-mcp", "epic-mcp");
    saveMcpServers([
      { id: "unreal-mcp", display_name: "Unreal Engine", source: "verified", enabled: false, transport: { kind: "http", url: "http://127.0.0.1:8001/mcp" } },
      { id: "epic-mcp", display_name: "Epic Editor", source: "verified", enabled: false, transport: { kind: "http", url: "http://127.0.0.1:8123/mcp" } },
    ]);
    host.uninstall();
    host = installFakeMcpHost(shell, (req) =>
      req.body?.serverId === "epic-mcp" ? { ok: false, error: "connect ECONNREFUSED 127.0.0.1:8123" } : { ok: true, tools: [{ name: "ping_editor" }] },
    );
    const times: number[] = [];
    render(
      <IntegrationsHub
        accessToken="tok"
        onClose={() => {}}
        onConnectorReady={() => {}}
        onUseExample={() => {}}
        onToast={(text) => (toasts.push(text), times.push(Date.now()))}
      />,
    );
    await openConnector("Unreal Engine");
    fireEvent.click(await screen.findByRole("button", { name: "Connect" }));
    // The second toast waits out the first one's time on screen.
    await waitFor(() => expect(toasts).toHaveLength(2), { timeout: TOAST_DURATION_MS + TEST_WAIT_MS });
    expect(toasts).toEqual([
      "Unreal Engine connected",
      "Epic Editor not answering yet · Unreal Engine is connected. Epic's tools will join after you restart Unreal.",
    ]);
    expect(times[1] - times[0]).toBeGreaterThanOrEqual(2_400);
  });
});

describe("the plugins panel", () => {
  const defs = (n: number) =>
    JSON.stringify({ mcpServers: Object.fromEntries(Array.from({ length: n }, (_, i) => [`s${i}`, { command: "npx", args: [`tool${i}`] }])) });

  it.each([
    ["one server", defs(1), "Plugin imported"],
    ["three servers", defs(3), "3 plugins imported"],
    [
      "text that is not JSON",
      "{ nope",
      `Invalid JSON · ${(() => {
        try {
          JSON.parse("{ nope");
        } catch (e) {
          return (e as Error).message;
        }
      })()}`,
    ],
    ["no mcpServers", "{}", "Invalid JSON · Use the Claude Desktop mcpServers format."],
  ])("importing %s", async (_name, text, toast) => {
    showHub();
    fireEvent.click(screen.getByRole("button", { name: "Plugins" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Import JSON" }), { target: { value: text } });
    fireEvent.click(screen.getByRole("button", { name: "Import JSON" }));
    await waitFor(() => expect(toasts).toEqual([toast]));
  });

  it("keeps a server's header and says why when the credential store refuses a new address", async () => {
    const keep = {
      id: "keep",
      display_name: "Keep",
      source: "custom",
      enabled: false,
      transport: { kind: "http", url: "http://127.0.0.1:9100/mcp", headers: { Authorization: "Bearer KEEP-ME" } },
    };
    localStorage.setItem("corvantis.mcp.servers", JSON.stringify([keep]));
    shell.commands.set("mcp_secrets_set", () => Promise.reject(new Error("could not save the MCP server secrets: no Secret Service")));
    showHub();
    fireEvent.click(screen.getByRole("button", { name: "Plugins" }));
    fireEvent.change(screen.getByRole("textbox", { name: `Keep ${en.httpUrl}` }), { target: { value: "http://127.0.0.1:9200/mcp" } });
    fireEvent.click(screen.getByRole("button", { name: "Save URL" }));
    await waitFor(() => expect(toasts).toEqual(["Error · could not save the MCP server secrets: no Secret Service"]));
    expect(JSON.parse(localStorage.getItem("corvantis.mcp.servers") ?? "")).toEqual([keep]);
  });

  it("switches the others off, keeps the switch disabled while the server is probed, and counts one tool", async () => {
    saveMcpServers([
      { id: "unreal-mcp", display_name: "Unreal Engine", source: "verified", enabled: true, transport: { kind: "http", url: "http://127.0.0.1:8001/mcp" } },
      { id: "mine", display_name: "Mine", source: "custom", enabled: false, transport: { kind: "stdio", command: "npx", args: ["mine"] } },
    ]);
    let release = () => {};
    connectGate = new Promise<void>((r) => (release = r));
    showHub();
    fireEvent.click(screen.getByRole("button", { name: "Plugins" }));
    expect(screen.getByText("stdio · npx mine")).toBeTruthy();
    const toggle = screen.getByRole("switch", { name: "Mine" });
    fireEvent.click(toggle);
    await waitFor(() => expect(screen.getByRole("switch", { name: "Mine" })).toHaveProperty("disabled", true));
    expect(loadMcpServers().map((s) => [s.id, s.enabled])).toEqual([
      ["unreal-mcp", false],
      ["mine", true],
    ]);
    await act(async () => release());
    await waitFor(() => expect(toasts).toEqual(["Mine connected · 1 tool ready"]));
    expect(screen.getByRole("switch", { name: "Mine" })).toHaveProperty("disabled", false);
  });
});
