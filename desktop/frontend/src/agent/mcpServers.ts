// The page's list of MCP servers and its calls to them come with the MCP client; until then no
// server is listed (so none is local and no prompt shows a server card) and every call says so.

export interface McpServerEntry {
  id: string;
  displayName?: string;
  transport?: "stdio" | "process" | "http";
  url?: string;
  source?: string;
}

export const MCP_NOT_AVAILABLE = "MCP tools are not available in this build";

let listSource: () => McpServerEntry[] = () => [];

/** The stored server list; empty in this build. */
export function mcpServerList(): McpServerEntry[] {
  return listSource();
}

/** For tests and the MCP client: where the server list comes from. */
export function setMcpServerListSource(source: (() => McpServerEntry[]) | null): void {
  listSource = source ?? (() => []);
}

export function findMcpServer(serverId: string | null): McpServerEntry | undefined {
  if (!serverId) return undefined;
  return mcpServerList().find((s) => s.id === serverId);
}

const LOOPBACK = new Set(["127.0.0.1", "localhost", "::1", "[::1]"]);

/** A server on this computer: a child process, or HTTP on a loopback address. Unknown servers are not. */
export function isLocalMcpServer(serverId: string | null): boolean {
  const server = findMcpServer(serverId);
  if (!server) return false;
  if (server.transport === "stdio" || server.transport === "process") return true;
  if (server.transport !== "http" || !server.url) return false;
  try {
    return LOOPBACK.has(new URL(server.url).hostname);
  } catch {
    return false;
  }
}

export async function callMcpTool(_serverId: string, _tool: string, _args: Record<string, unknown>): Promise<unknown> {
  throw new Error(MCP_NOT_AVAILABLE);
}

export interface ServerTool {
  name: string;
  description?: string;
  annotations?: Record<string, unknown>;
  inputSchema?: unknown;
  fullName?: string;
  via?: { metaTool: string; toolsetName: string; callName: string };
}

// Registered by the MCP client as servers report their tools; it lives as long as the page.
const registry = new Map<string, ServerTool[]>();

export function registerServerTools(serverId: string, tools: (ServerTool & { input_schema?: unknown })[]): void {
  registry.set(
    serverId,
    tools.map((t) => ({
      name: t.name,
      ...(typeof t.description === "string" ? { description: t.description } : {}),
      ...(t.annotations ? { annotations: t.annotations } : {}),
      ...(t.inputSchema !== undefined || t.input_schema !== undefined ? { inputSchema: t.inputSchema ?? t.input_schema } : {}),
      ...(t.fullName ? { fullName: t.fullName } : {}),
      ...(t.via ? { via: t.via } : {}),
    })),
  );
}

export function serverTools(serverId: string): ServerTool[] {
  return registry.get(serverId) ?? [];
}

export function findServerTool(serverId: string, name: string): ServerTool | undefined {
  const tools = serverTools(serverId);
  const exact = tools.find((t) => t.name === name);
  if (exact) return exact;
  const wanted = name.trim().toLowerCase();
  const loose = tools.filter((t) => t.name.toLowerCase() === wanted);
  return loose.length === 1 ? loose[0] : undefined;
}

export function findUndoTool(serverId: string): string | null {
  return serverTools(serverId).find((t) => /undo|revert|rollback|restore/i.test(t.name))?.name ?? null;
}

export function normalizeToolList(value: unknown): ServerTool[] {
  if (!Array.isArray(value)) return [];
  const out: ServerTool[] = [];
  for (const item of value) {
    if (!item || typeof item !== "object") continue;
    const t = item as Record<string, unknown>;
    const name = typeof t.name === "string" ? t.name : "";
    if (!name) continue;
    out.push({
      name,
      ...(typeof t.description === "string" ? { description: t.description } : {}),
      annotations: t.annotations as Record<string, unknown> | undefined,
      inputSchema: t.inputSchema ?? t.input_schema,
    });
  }
  return out;
}
