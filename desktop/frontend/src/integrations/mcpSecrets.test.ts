// The MCP servers' secrets kept out of web storage, with the credential store played by the fake shell.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { readStoredSecrets, resetSecretsCache } from "./mcpSecrets";
import { loadMcpServers, MCP_SERVERS_KEY, moveStoredSecrets, saveMcpServers, saveMcpServersSecurely, type McpServerConfig } from "./mcpServerList";

let shell: FakeShell;
let store: Map<string, { headers: Record<string, string>; env: Record<string, string> }>;
let storeError: string | null;
let sets: number;

const canva: McpServerConfig = {
  id: "canva",
  display_name: "Canva",
  source: "verified",
  enabled: true,
  transport: { kind: "http", url: "https://mcp.canva.example/mcp", headers: { Authorization: "Bearer tok-1" } },
};
const houdini: McpServerConfig = {
  id: "houdini",
  display_name: "Houdini",
  source: "verified",
  enabled: false,
  secret_env: ["HOUDINI_API_TOKEN"],
  transport: { kind: "stdio", command: "uv", args: ["run"], env: { HOUDINI_PORT: "9877", HOUDINI_API_TOKEN: "hou-secret" } },
};
const imported: McpServerConfig = {
  id: "tool",
  display_name: "tool",
  source: "custom",
  enabled: false,
  transport: { kind: "stdio", command: "npx", args: ["tool"], env: { ANY: "imported-secret" } },
};
const stored = () => localStorage.getItem(MCP_SERVERS_KEY) ?? "";
// A reload: the page's memory is gone, the store and web storage stay.
async function reload() {
  resetSecretsCache();
  await readStoredSecrets();
  await moveStoredSecrets();
}

beforeEach(() => {
  localStorage.clear();
  resetSecretsCache();
  store = new Map();
  storeError = null;
  sets = 0;
  shell = installFakeShell();
  shell.commands.set("mcp_secrets_get", () => {
    if (storeError) throw new Error(`could not read the MCP server secrets: ${storeError}`);
    return Object.fromEntries(store);
  });
  shell.commands.set("mcp_secrets_set", ({ serverId, headers, env }) => {
    if (storeError) throw new Error(`could not save the MCP server secrets: ${storeError}`);
    sets++;
    const h = headers as Record<string, string>;
    const e = env as Record<string, string>;
    if (!Object.keys(h).length && !Object.keys(e).length) store.delete(String(serverId));
    else store.set(String(serverId), { headers: h, env: e });
  });
});

afterEach(() => shell.uninstall());

describe("MCP server secrets", () => {
  it("keep no value in web storage and read back whole after a reload", async () => {
    await saveMcpServersSecurely([canva, houdini, imported]);
    for (const secret of ["tok-1", "hou-secret", "imported-secret"]) expect(stored()).not.toContain(secret);
    expect(stored()).toContain("9877"); // an environment value that is not secret stays
    expect(JSON.parse(stored())[0].secret_keys).toEqual({ headers: ["Authorization"], env: [] });
    await reload();
    expect(loadMcpServers()).toEqual([canva, houdini, imported]);

    // Removing a server removes its secrets; switching one off leaves the store alone.
    const before = sets;
    saveMcpServers([{ ...canva, enabled: false }, houdini, imported]);
    expect(sets).toBe(before);
    await saveMcpServersSecurely([houdini]);
    expect([...store.keys()]).toEqual(["houdini"]);
  });

  it("moves a list stored with its values in the clear, once", async () => {
    localStorage.setItem(MCP_SERVERS_KEY, JSON.stringify([canva, imported]));
    await reload();
    expect(stored()).not.toContain("tok-1");
    expect(stored()).not.toContain("imported-secret");
    expect(loadMcpServers()).toEqual([canva, imported]);
    const after = sets;
    await reload();
    expect(sets).toBe(after);
    expect(loadMcpServers()).toEqual([canva, imported]);
  });

  it("fails with the store's error and writes nothing when the store does not answer", async () => {
    localStorage.setItem(MCP_SERVERS_KEY, JSON.stringify([imported]));
    storeError = "no Secret Service";
    await reload();
    // The older list stays as it was: its values are not lost.
    expect(JSON.parse(stored())).toEqual([imported]);
    const before = stored();
    await expect(saveMcpServersSecurely([canva])).rejects.toThrow("could not save the MCP server secrets: no Secret Service");
    expect(stored()).toBe(before);
  });
});
