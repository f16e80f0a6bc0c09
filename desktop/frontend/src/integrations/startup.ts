// What the main window's page sets up for the integrations before its first screen: the MCP servers'
// secrets from the credential store (before the list is first read), and the tool sync of agent turns.

import { readStoredSecrets } from "./mcpSecrets";
import { moveStoredSecrets } from "./mcpServerList";
import { installMcpToolSync } from "./mcpSync";

export async function startIntegrations(): Promise<void> {
  await readStoredSecrets();
  await moveStoredSecrets();
  installMcpToolSync();
}
