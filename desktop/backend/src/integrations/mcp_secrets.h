#pragma once
// The secret parts of the page's MCP server list (request headers, secret environment values) kept in the
// system's credential store, one credential per server id, instead of the page's web storage.
#include <map>
#include <string>

#include "bridge/outcome.h"

namespace corvantis::integrations {

struct McpServerSecrets {
  std::map<std::string, std::string> headers;
  std::map<std::string, std::string> env;
  McpServerSecrets() = default;
  McpServerSecrets(McpServerSecrets&&) = default;
  McpServerSecrets& operator=(McpServerSecrets&&) = default;
  ~McpServerSecrets();
};

// Every server's secrets: {"<server id>": {"headers": {...}, "env": {...}}}.
Outcome mcp_secrets_get();
// Stores the server's secrets; both maps empty removes its credential.
Outcome mcp_secrets_set(const std::string& server_id, const McpServerSecrets& secrets);

}  // namespace corvantis::integrations
