import { act, fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ChatCoresProvider } from "./chatHooks";
import type { ClientAction } from "../service/chatTypes";
import { TurnDriver } from "../conversation/turnDriver";
import { storeOnlyDriverDeps as deps } from "../test/loopDeps";
import { en, es } from "../i18n/tables";
import { MCP_SERVERS_KEY } from "../mcp/mcpServerList";
import { PermissionModal } from "./PermissionModal";
import type { PermissionRequest } from "../agent/permissionPrompt";

const request = (tool: string, args: Record<string, unknown> = {}): PermissionRequest => ({
  action: { type: "client_action_required", action_id: "a1", tool, args } as ClientAction,
  decision: {
    decision: "ask",
    actionClass: { risk: "write", reversibility: "native_undo", serverId: "unreal-mcp", toolName: "spawn_actors" },
    trustKey: "k",
    showRemember: false,
    stale: false,
  },
  serverDisplayName: "Unreal Editor",
});

const server = (id: string, name: string, source: string) => ({
  id,
  display_name: name,
  source,
  enabled: true,
  transport: { kind: "http", url: "http://127.0.0.1:8001/mcp" },
});

afterEach(() => localStorage.clear());

describe("the server card of a permission prompt", () => {
  function show(req: PermissionRequest, t = en) {
    const driver = new TurnDriver(deps, { token: "tok" });
    const view = render(
      <ChatCoresProvider value={driver}>
        <PermissionModal t={t} />
      </ChatCoresProvider>,
    );
    act(() => (driver.runs as unknown as { set(p: object): void }).set({ pendingPermission: req }));
    const card = view.container.querySelector(".permission-server");
    const text = card?.textContent ?? null;
    view.unmount();
    driver.dispose();
    return text;
  }

  it.each([
    ["verified", en, "Unreal EditorVerified"],
    ["custom", en, "Unreal EditorCustom"],
    ["verified", es, "Unreal EditorVerificado"],
  ])("names the listed server with its %s badge", (source, t, text) => {
    localStorage.setItem(MCP_SERVERS_KEY, JSON.stringify([server("unreal-mcp", "Unreal Editor", source)]));
    expect(show(request("mcp__unreal_mcp__spawn_actors"), t)).toBe(text);
    expect(show(request("mcp_call", { server_id: "unreal-mcp", tool: "spawn_actors" }), t)).toBe(text);
  });

  it("shows no card for a local tool or a server the list does not hold", () => {
    localStorage.setItem(MCP_SERVERS_KEY, JSON.stringify([server("unreal-mcp", "Unreal Editor", "verified")]));
    expect(show(request("write_local_file", { path: "/a" }))).toBeNull();
    expect(show(request("mcp__blender__make_cube"))).toBeNull();
  });
});

describe("the prompt's focus", () => {
  it("starts on Deny, goes round the prompt with Tab and Shift+Tab, comes back from outside, and returns when it closes", () => {
    const driver = new TurnDriver(deps, { token: "tok" });
    const view = render(
      <ChatCoresProvider value={driver}>
        <textarea aria-label="composer" />
        <PermissionModal t={en} />
      </ChatCoresProvider>,
    );
    const composer = view.getByLabelText("composer");
    composer.focus();
    const setPending = (req: PermissionRequest | null) => act(() => (driver.runs as unknown as { set(p: object): void }).set({ pendingPermission: req }));
    setPending(request("mcp__unreal_mcp__spawn_actors"));
    const focused = () => document.activeElement?.textContent ?? document.activeElement?.tagName;
    expect(focused()).toBe("Deny");

    const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey });
    tab();
    expect(focused()).toBe("Allow");
    tab();
    expect(focused()).toBe("Technical details");
    tab();
    expect(focused()).toBe("Deny");
    for (let i = 0; i < 5; i++) tab(true);
    expect(view.container.querySelector(".permission-modal")!.contains(document.activeElement)).toBe(true);

    act(() => composer.focus());
    expect(focused()).toBe("Deny");

    setPending(null);
    expect(document.activeElement).toBe(composer);
    view.unmount();
    driver.dispose();
  });
});

describe("the face of a permission prompt", () => {
  it("shows what will run outside the folded details", () => {
    const driver = new TurnDriver(deps, { token: "tok" });
    const view = render(
      <ChatCoresProvider value={driver}>
        <PermissionModal t={en} />
      </ChatCoresProvider>,
    );
    act(() => (driver.runs as unknown as { set(p: object): void }).set({ pendingPermission: request("open_path", { path: "/w/notes.txt", app: "/bin/sh" }) }));
    const preview = view.container.querySelector(".permission-preview");
    expect(preview?.textContent).toBe("/w/notes.txt\napp: /bin/sh");
    expect(preview?.closest("details")).toBeNull();
    view.unmount();
    driver.dispose();
  });
});
