// Before an agent turn the assistant service learns which MCP tools this computer offers: every
// enabled server is probed through the MCP host and its tool list posted, with a short hash the
// service can use to skip unchanged lists. A sync is reused for 300 s while nothing changed.

import { chatHeaders } from "../service/chatHttp";
import { configureChatProtocol, type McpSyncOutcome } from "../service/chatDeps";
import { requireServiceBaseUrl } from "../service/serviceUrl";
import { normalizeToolList, registerServerTools, serverTools, type ServerTool } from "./mcpRegistry";
import { accountIsConnected } from "./connectorService";
import { isHostNotReady } from "./connectorErrors";
import { mcpListTools } from "./mcpHost";
import type { SyncResult, SyncResultLine } from "./mcpSyncNotice";
import { cacheExpandedTools, expandMetaTools, probeMcpServer } from "./mcpProbe";
import { isRemoteHttpServer, loadMcpServers, type McpServerConfig } from "./mcpServerList";
import { catalogVersionChanged, invalidateMcpSyncCache, isMcpSyncStale, markMcpSyncFreshState, noteCatalogVersion } from "./mcpSyncState";
import { mentionsTerrainOrCity, pluginLacksCityTools } from "./unrealToolMirror";

export const MCP_SYNC_FRESH_MS = 300_000;
const SYNC_BODY_CUT = 300;

export interface SyncToolEntry {
  name: string;
  description: string;
  annotations: Record<string, unknown> | null;
  full_name: string | null;
  via: { metaTool: string; toolsetName: string; callName: string } | null;
  input_schema: unknown;
}

export interface SyncServerEntry {
  server_id: string;
  display_name: string;
  source: "verified" | "custom";
  caps_hash: string;
  instructions?: string;
  tools: SyncToolEntry[];
}

export type { SyncResult, SyncResultLine } from "./mcpSyncNotice";

// ---- the cache ----------------------------------------------------------------------------------

let lastSync: { sessionId: string; fingerprint: string; syncedAt: number } | null = null;
const remembered = new Map<string, SyncServerEntry>();

export function enabledServersFingerprint(ids: readonly string[]): string {
  return [...ids].sort().join("|");
}

export function isMcpSyncFresh(sessionId: string, ids: readonly string[]): boolean {
  return (
    !isMcpSyncStale() &&
    lastSync !== null &&
    lastSync.sessionId === sessionId &&
    Date.now() - lastSync.syncedAt <= MCP_SYNC_FRESH_MS &&
    lastSync.fingerprint === enabledServersFingerprint(ids)
  );
}

export function markMcpSyncFresh(sessionId: string, ids: readonly string[]): void {
  lastSync = { sessionId, fingerprint: enabledServersFingerprint(ids), syncedAt: Date.now() };
  markMcpSyncFreshState();
}

/** For tests: forget every sync and remembered entry. */
export function resetMcpSync(): void {
  lastSync = null;
  remembered.clear();
  resyncs.clear();
  invalidateMcpSyncCache();
}

// ---- entries ------------------------------------------------------------------------------------

const hexOf = (bytes: ArrayBuffer) => [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, "0")).join("");
// One fixed collator, so that every machine orders the names alike and the hash is the same everywhere.
const NAME_ORDER = new Intl.Collator("en");

export async function toolsCapsHash(tools: readonly (ServerTool & { input_schema?: unknown })[]): Promise<string> {
  const caps = tools.map((t) => ({ n: t.name, s: t.inputSchema ?? t.input_schema ?? {}, v: t.via ?? null })).sort((a, b) => NAME_ORDER.compare(a.n, b.n));
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(JSON.stringify(caps)));
  return hexOf(digest).slice(0, 16);
}

export function serverSyncEntry(server: McpServerConfig, tools: readonly ServerTool[], instructions: string, capsHash: string): SyncServerEntry {
  return {
    server_id: server.id,
    display_name: server.display_name,
    source: server.source,
    caps_hash: capsHash,
    ...(instructions ? { instructions } : {}),
    tools: tools.map((t) => ({
      name: t.name,
      description: t.description ?? "",
      annotations: t.annotations ?? null,
      full_name: t.fullName ?? null,
      via: t.via ?? null,
      input_schema: t.inputSchema ?? { type: "object", properties: {} },
    })),
  };
}

// ---- posting ------------------------------------------------------------------------------------

async function postSyncTools(
  sessionId: string,
  token: string,
  servers: SyncServerEntry[],
): Promise<{ ok: true } | { ok: false; status: number; body: string }> {
  const res = await fetch(`${requireServiceBaseUrl()}/api/mcp/sync-tools`, {
    method: "POST",
    headers: chatHeaders(token),
    body: JSON.stringify({ session_id: sessionId, servers }),
  });
  if (res.ok) return { ok: true };
  return { ok: false, status: res.status, body: await res.text().catch(() => "") };
}

const errorMessage = (err: unknown) => (err instanceof Error ? err.message : String(err));

// A time-out or a closed application keeps the server's last tools with the service.
function keepsLastEntry(err: unknown): boolean {
  if (isHostNotReady(err)) return err.code === "host_down";
  return /timed out|timeout|sigue dentro del cambio|-32001/i.test(errorMessage(err));
}

function healthy(results: readonly SyncResultLine[]): boolean {
  if (results.some((r) => r.errorCode === "host_down" || r.errorCode === "not_installed" || r.errorCode === "needs_update")) return false;
  return results.length === 0 || results.some((r) => r.ok);
}

interface Probed {
  result: SyncResultLine | null;
  entry: SyncServerEntry | null;
  version?: string;
}

async function syncOne(server: McpServerConfig, token: string): Promise<Probed> {
  if (isRemoteHttpServer(server) && (await accountIsConnected(token, server.id))) return { result: null, entry: null };
  try {
    const probe = await probeMcpServer(server);
    const entry = serverSyncEntry(server, probe.tools, probe.instructions, await toolsCapsHash(probe.tools));
    remembered.set(server.id, entry);
    return { result: { serverId: server.id, displayName: server.display_name, ok: true, toolCount: probe.tools.length }, entry, version: probe.catalogVersion };
  } catch (err) {
    const result: SyncResultLine = { serverId: server.id, displayName: server.display_name, ok: false, error: errorMessage(err) };
    if (isHostNotReady(err)) result.errorCode = err.code;
    const kept = keepsLastEntry(err) ? (remembered.get(server.id) ?? null) : null;
    if (!kept) remembered.delete(server.id);
    return { result, entry: kept };
  }
}

export async function syncMcpToolsForSession(sessionId: string, token: string, options: { skipIfFresh?: boolean } = {}): Promise<SyncResult> {
  const enabled = loadMcpServers().filter((s) => s.enabled);
  const ids = enabled.map((s) => s.id);
  if (options.skipIfFresh && isMcpSyncFresh(sessionId, ids)) return { results: [], skipped: true };
  const probed = await Promise.all(enabled.map((s) => syncOne(s, token)));
  const results = probed.flatMap((p) => (p.result ? [p.result] : []));
  const entries = probed.flatMap((p) => (p.entry ? [p.entry] : []));
  // With nothing to offer the service is told so: it would keep offering the tools it got last, of a
  // server since switched off or gone. A server whose account the service holds is its own business.
  const accountsOnly = enabled.length > 0 && results.length === 0;
  if (entries.length || !accountsOnly) {
    const answer = await postSyncTools(sessionId, token, entries);
    if (!answer.ok) {
      const error = `sync-tools ${answer.status}: ${answer.body.slice(0, SYNC_BODY_CUT)}`;
      for (const r of results) {
        if (!r.ok) continue;
        r.ok = false;
        r.error = error;
        delete r.toolCount;
      }
      invalidateMcpSyncCache();
      return { results };
    }
    for (const p of probed) if (p.result?.ok && p.version) noteCatalogVersion(p.result.serverId, p.version);
  }
  // Not-ready hosts and total failures leave it stale: the next turn tries again.
  if (healthy(results)) markMcpSyncFresh(sessionId, ids);
  else invalidateMcpSyncCache();
  return { results };
}

// ---- after a tool list changed ------------------------------------------------------------------

// The run under way for each session.
const resyncs = new Map<string, Promise<void>>();

async function resyncOnce(sessionId: string, token: string): Promise<void> {
  const changed = [...catalogVersionChanged()];
  if (!changed.length) return;
  const enabled = loadMcpServers().filter((s) => s.enabled);
  const versions = new Map<string, string>();
  for (const server of enabled.filter((s) => changed.includes(s.id))) {
    try {
      const answer = await mcpListTools(server.id);
      const tools = await expandMetaTools(server.id, normalizeToolList(answer.tools));
      cacheExpandedTools(server.id, tools);
      registerServerTools(server.id, tools);
      const instructions = typeof answer.instructions === "string" ? answer.instructions.trim() : (remembered.get(server.id)?.instructions ?? "");
      remembered.set(server.id, serverSyncEntry(server, tools, instructions, await toolsCapsHash(tools)));
      if (typeof answer.catalogVersion === "string") versions.set(server.id, answer.catalogVersion);
    } catch {
      console.warn(`[mcp-sync] could not read the changed tools of ${server.id}`);
    }
  }
  if (!versions.size) return;
  const entries = enabled.flatMap((s) => (remembered.has(s.id) ? [remembered.get(s.id)!] : []));
  const answer = await postSyncTools(sessionId, token, entries);
  if (!answer.ok) {
    console.warn(`[mcp-sync] sync-tools ${answer.status} after a tool list change`);
    return;
  }
  for (const [id, version] of versions) noteCatalogVersion(id, version);
  console.info(`[mcp-sync] tools changed on ${[...versions.keys()].join(", ")}; sent again`);
}

/**
 * One re-sync at a time per session: a call while one runs for the same session shares it. Null when no
 * tool list changed and none is being sent: the caller then has nothing to wait for.
 */
export function resyncChangedCatalogs(sessionId: string, token: string): Promise<void> | null {
  let run = resyncs.get(sessionId);
  if (!run) {
    if (catalogVersionChanged().size === 0) return null;
    run = resyncOnce(sessionId, token).finally(() => resyncs.delete(sessionId));
    resyncs.set(sessionId, run);
  }
  return run;
}

// ---- the chat's hooks ---------------------------------------------------------------------------

function turnNeedsFreshSync(message: string): boolean {
  if (!mentionsTerrainOrCity(message)) return false;
  return loadMcpServers().some((s) => s.enabled && s.id.toLowerCase().includes("unreal") && pluginLacksCityTools(serverTools(s.id).map((t) => t.name)));
}

/** Registers the sync and the re-sync with the chat protocol. */
export function installMcpToolSync(): void {
  configureChatProtocol({
    syncMcpToolsForSession: async (sessionId, message, token): Promise<McpSyncOutcome> => {
      const result = await syncMcpToolsForSession(sessionId, token, { skipIfFresh: !turnNeedsFreshSync(message) });
      return { skipped: result.skipped === true, results: result.results };
    },
    resyncChangedCatalogs: (token, sessionId) => (sessionId ? resyncChangedCatalogs(sessionId, token) : null),
  });
}
