#pragma once
// The MCP host child process: a script run by a JavaScript runtime, answering the program's requests on a
// loopback port.

#include <sys/types.h>

#include <filesystem>
#include <mutex>

#include "shell/shell.h"

namespace corvantis::integrations {

inline constexpr int kFallbackMcpHostPort = 17391;

struct McpHostState {
  static constexpr const char* kStateName = "McpHostState";
  int port = 0;
  std::mutex mutex;
  pid_t child = -1;  // -1 once taken out
};

struct McpHostLocation {
  std::filesystem::path script;   // .../resources/mcp-host/server.mjs
  std::filesystem::path runtime;  // a runtime shipped beside the program; empty or missing: "node" on PATH
};

// Where the running program finds the host: its resources folder beside the executable.
McpHostLocation default_mcp_host_location();

// A free loopback port (bind to port 0 on 127.0.0.1), or the fallback port.
int pick_loopback_port();

void start_mcp_host(shell::AppHandle& app, const McpHostLocation& where);
inline void start_mcp_host(shell::AppHandle& app) { start_mcp_host(app, default_mcp_host_location()); }

// Asks the host to end, gives it a moment, then kills it. Blocks the caller for at least 300 ms when a
// host was started.
void shutdown_mcp_host(shell::AppHandle& app);

}  // namespace corvantis::integrations
