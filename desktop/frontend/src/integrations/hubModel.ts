// The hub's decisions that do not need a screen: which connector is featured, what the detail
// panel's main button says, and what the environment form starts with.
import { applyServerDirEnv, catalogDefaultEnv, isHttpEntry, type BundledRuntime, type Env } from "./catalog";
import type { CatalogEntry } from "../mcp/connectorService";
import type { ConnectorState } from "./connectorStore";
import type { HubTexts } from "../i18n/areas/integrationsHub";
import type { McpServerConfig } from "../mcp/mcpServerList";
import type { BuildProgress } from "./setupFlows";

export type FlowPhase = "installing" | "compiling" | "connecting" | "signing_in" | "disconnecting" | null;

/** The first installed entry, else the first. */
export function featuredIndex(entries: readonly CatalogEntry[], installed: (id: string) => boolean): number {
  const i = entries.findIndex((e) => installed(e.id));
  return i >= 0 ? i : 0;
}

export function mainButtonLabel(t: HubTexts, state: ConnectorState | null, phase: FlowPhase, progress: BuildProgress | null): string {
  switch (phase) {
    case "installing":
      return t.installing;
    case "compiling":
      return progress ? `${t.compiling} ${progress.done}/${progress.total}` : t.compiling;
    case "connecting":
      return t.connecting;
    case "signing_in":
      return t.openingBrowser;
    case "disconnecting":
      return t.disconnecting;
    default:
      if (state === "connected") return t.disconnect;
      if (state === "error") return t.tryAgain;
      return t.connect;
  }
}

/** The form: the entry's defaults with the shipped server folder, overlaid by what is stored. */
export function initialEnvForm(entry: CatalogEntry, stored: McpServerConfig | undefined, rt: BundledRuntime): Env {
  const base = applyServerDirEnv(entry, catalogDefaultEnv(entry), rt);
  if (!stored) return base;
  if (stored.transport.kind === "http") return isHttpEntry(entry) ? { ...base, MCP_HTTP_URL: stored.transport.url } : base;
  return { ...base, ...(stored.transport.env ?? {}) };
}
