// The MCP side of the service: the catalogue of connectors, the connector accounts it keeps per user
// (handed over by the desktop program after a sign-in in the MCP host), and the tool lists the
// program posts before agent turns. Tests choose failure statuses through `failures`.

/** The catalogue as the program reads it: one entry per kind of connector, and a remote one. */
export const CATALOG = Object.freeze([
  {
    id: "unreal-mcp",
    display_name: "Unreal Engine",
    transport: "http",
    url: "http://127.0.0.1:8001/mcp",
    env_keys: [
      { key: "MCP_HTTP_URL", label: "MCP HTTP URL", default: "http://127.0.0.1:8001/mcp" },
      { key: "MCP_HTTP_PORT", label: "Port hint", default: "8001" },
    ],
    description: "Control Unreal Editor from the assistant.",
    publisher: "Corvantis",
  },
  {
    id: "epic-mcp",
    display_name: "Epic Editor",
    transport: "http",
    url: "http://127.0.0.1:8123/mcp",
    env_keys: [{ key: "MCP_HTTP_URL", label: "Epic MCP URL", default: "http://127.0.0.1:8123/mcp" }],
    description: "The editor's own MCP server.",
  },
  {
    id: "blender",
    display_name: "Blender",
    transport: "stdio",
    command: "uv",
    args: ["--directory", "blender-mcp", "run", "blender-mcp"],
    env_keys: [
      { key: "BLENDER_MCP_DIR", label: "Connector Files Path" },
      { key: "BLENDER_HOST", label: "Connection IP Address", default: "localhost" },
      { key: "BLENDER_PORT", label: "Connection Port", default: "9876" },
    ],
    prerequisites: ["Blender 5.1 or newer"],
  },
  {
    id: "revit",
    display_name: "Revit",
    transport: "stdio",
    command: "python",
    args: ["-m", "revit_mcp_server.mcp_server"],
    env_keys: [
      { key: "MCP_REVIT_BRIDGE_URL", label: "Revit Bridge URL", default: "http://127.0.0.1:48884" },
      { key: "MCP_REVIT_MODE", label: "Connection mode", default: "bridge" },
    ],
  },
  {
    id: "autodesk-revit",
    display_name: "Autodesk Revit MCP",
    transport: "stdio",
    command: "RevitMcpServer.exe",
    args: [],
    env_keys: [],
  },
  {
    id: "houdini",
    display_name: "Houdini",
    transport: "stdio",
    command: "uv",
    args: ["--directory", "houdini-mcp", "run", "houdini-mcp"],
    windows_command: "uv.exe",
    windows_args: ["--directory", "houdini-mcp", "run", "houdini-mcp"],
    launch_directory_env_key: "HOUDINI_MCP_DIR",
    env_keys: [
      { key: "HOUDINI_MCP_DIR", label: "Connector Files Path" },
      { key: "HOUDINI_HOST", label: "Connection IP Address", default: "localhost" },
      { key: "HOUDINI_PORT", label: "Connection Port", default: "9877" },
      { key: "HOUDINI_API_TOKEN", label: "API token", secret: true },
    ],
  },
  {
    id: "canva",
    display_name: "Canva",
    transport: "http",
    url: "https://mcp.canva.example/mcp",
    env_keys: [{ key: "MCP_HTTP_URL", label: "Canva MCP URL", default: "https://mcp.canva.example/mcp" }],
    description: "Search, create, and export designs.",
  },
]);

const CONNECTOR = /^\/api\/connectors\/([^/]+)(\/adopt)?$/;

export class ConnectorBook {
  constructor() {
    /** user|id -> the adopted account body */
    this.accounts = new Map();
    /** Every POST /api/mcp/sync-tools: {user, body}. */
    this.syncPosts = [];
    /** Chosen failures: {catalog, account, syncTools}: a status, or {status, body}. */
    this.failures = {};
  }

  /** The answer to one request of this area, or null when the path is not one of its own. */
  async answer(method, path, user, readJson) {
    if (path === "/api/mcp/catalog" && method === "GET") return this.#failure("catalog") ?? { status: 200, body: { servers: CATALOG } };
    if (path === "/api/mcp/sync-tools" && method === "POST") {
      const body = await readJson();
      this.syncPosts.push({ user, body });
      return this.#failure("syncTools") ?? { status: 200, body: { ok: true, servers: Array.isArray(body.servers) ? body.servers.length : 0 } };
    }
    const m = CONNECTOR.exec(path);
    if (!m) return null;
    const id = decodeURIComponent(m[1]);
    const failed = this.#failure("account");
    if (failed) return failed;
    const key = `${user}|${id}`;
    if (!m[2] && method === "GET") return { status: 200, body: { id, connected: this.accounts.has(key) } };
    if (!m[2] && method === "DELETE") {
      this.accounts.delete(key);
      return { status: 200, body: { ok: true } };
    }
    if (m[2] && method === "POST") {
      const body = await readJson();
      if (!body.tokens || typeof body.tokens !== "object" || typeof body.tokens.access_token !== "string") {
        return { status: 422, body: { detail: "tokens.access_token is required" } };
      }
      this.accounts.set(key, body);
      return { status: 200, body: { ok: true } };
    }
    return { status: 405, body: { detail: "Method not allowed" } };
  }

  #failure(name) {
    const f = this.failures[name];
    if (f === undefined || f === null) return null;
    return typeof f === "number" ? { status: f, body: { detail: `chosen failure ${f}` } } : { status: f.status, text: f.body };
  }
}
