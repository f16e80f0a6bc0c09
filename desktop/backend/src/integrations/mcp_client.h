#pragma once
// The program's side of the MCP host's interface.
#include <optional>
#include <string>

#include "bridge/outcome.h"
#include "shell/shell.h"

namespace corvantis::integrations {

Outcome get_mcp_host_port(shell::AppHandle& app);
// A blocking job: one HTTP/1.1 request to the host on loopback.
Outcome mcp_host_request(shell::AppHandle& app, const std::string& path, const std::optional<std::string>& body);

}  // namespace corvantis::integrations
