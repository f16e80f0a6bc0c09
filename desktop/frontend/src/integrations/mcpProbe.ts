// Connecting a listed server through the MCP host and registering the tools it reports. This is the
// probe a tool call needs to reconnect; readiness checks and meta-tool expansion belong to the sync.

import { normalizeToolList, registerServerTools, type ServerTool } from "../agent/mcpRegistry";
import { mcpConnect, withTimeout } from "./mcpHost";
import { connectParamsFor, type McpServerConfig } from "./mcpServerList";

export const MCP_CONNECT_TIMEOUT_MS = 45_000;

export interface ProbeResult {
  tools: ServerTool[];
  instructions: string;
  catalogVersion: string | undefined;
}

export async function probeMcpServer(server: McpServerConfig): Promise<ProbeResult> {
  const params = connectParamsFor(server);
  const answer = await withTimeout(mcpConnect(server.id, params), MCP_CONNECT_TIMEOUT_MS, `connect ${server.id}`);
  const tools = normalizeToolList(answer.tools);
  registerServerTools(server.id, tools);
  return {
    tools,
    instructions: typeof answer.instructions === "string" ? answer.instructions.trim() : "",
    catalogVersion: typeof answer.catalogVersion === "string" ? answer.catalogVersion : undefined,
  };
}
