#pragma once
// The MCP host child process: a script run by a JavaScript runtime, answering the program's requests on a
// loopback port. The host trusts only requests that carry the per-run secret this side gives it in its
// environment (MCP_HOST_TOKEN) and that every request of ours repeats in a header.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace corvantis::integrations {

inline constexpr int kFallbackMcpHostPort = 17391;
inline constexpr const char* kMcpHostScript = "resources/mcp-host/server.mjs";
inline constexpr const char* kMcpHostTokenHeader = "X-Corvantis-Host-Token";
inline constexpr const char* kMcpHostLogName = "mcp-host.log";

struct McpHostState {
  static constexpr const char* kStateName = "McpHostState";
  int port = 0;            // fixed for the run
  std::string token;       // the per-run secret; never logged
  std::mutex mutex;        // guards child and shut_down
  pid_t child = -1;        // also its process group; -1 once taken out
  bool shut_down = false;  // no request goes to it any more
  std::chrono::steady_clock::time_point started{};
  std::chrono::milliseconds listen_wait{};  // how long a request waits for it to listen
};

// How long a request waits for a host started moments before it to listen, rather than failing.
inline constexpr std::chrono::seconds kMcpHostListenWait{10};

// The folders the host is looked up in and writes to.
struct McpHostFolders {
  std::filesystem::path resource_dir;    // shipped files are "resources/..." relative to it
  std::filesystem::path local_data_dir;  // runtime copies go to its "mcp-host" folder
  std::filesystem::path log_dir;
};

// The running program's folders: the executable's own folder, and the per-user local data and log folders.
McpHostFolders default_mcp_host_folders();

// A shipped file or folder, when it exists.
std::optional<std::filesystem::path> resolve_resource_path(const std::filesystem::path& resource_dir,
                                                           std::string_view relative);
// A shipped executable, run from a private copy under local data so that an update can replace the
// shipped one while a copy runs; an older copy is used when the new one cannot be written.
std::optional<std::filesystem::path> resolve_resource_binary(const McpHostFolders& folders,
                                                             std::string_view relative,
                                                             std::string_view copy_name);

struct McpHostLocation {
  std::filesystem::path script;   // empty or missing: there is no host to start
  std::filesystem::path runtime;  // empty or missing: "node" from PATH
};

// The script and runtime found in the folders (the shipped runtime is copied on the way, and only when
// the script is there).
McpHostLocation locate_mcp_host(const McpHostFolders& folders);

// A free loopback port (bind to port 0 on 127.0.0.1), or the fallback port.
int pick_loopback_port();

// Starts the host; never fails outwardly (problems are lines on standard error). Must run on the main
// thread: the child is told to die with the thread that forked it.
// The child's output is appended to "mcp-host.log" in log_dir (empty: the program's log folder).
void start_mcp_host(shell::AppHandle& app, const McpHostLocation& where,
                    const std::filesystem::path& log_dir = {},
                    std::chrono::milliseconds listen_wait = kMcpHostListenWait);

// The set-up step's start: the host is started at its first need (`need_mcp_host`), not at once. Nothing on
// the first screen talks to it, and a script runtime starting beside the page slows the page's first
// paint and holds its memory from the first moment. Must run on the main thread, which the start
// then runs on too.
// listen_wait: how long a request waits for the started host to listen.
void arrange_mcp_host(shell::AppHandle& app, const McpHostFolders& folders,
                      std::chrono::milliseconds listen_wait = kMcpHostListenWait);
void arrange_mcp_host(shell::AppHandle& app);

// The running host, started first when one was arranged and has not started yet (once per run). From
// another thread the shipped runtime is copied on that thread and only the spawn is handed to the main
// thread and waited for (at most kMcpHostListenWait); on the main thread the copy holds the window.
// Null when no host runs: none was arranged, none could start, or it was shut down.
std::shared_ptr<McpHostState> need_mcp_host(shell::AppHandle& app);

// The port requests go to: the running host's, else the fallback.
int mcp_host_port(shell::AppHandle& app);

// Asks the host to end, gives it a moment, then kills it; an arranged host that never started never will.
// Blocks the caller for at least 300 ms when a host was started.
void shutdown_mcp_host(shell::AppHandle& app);

// The exact shutdown request sent to the host.
std::string mcp_host_shutdown_request(int port, const std::string& token);

}  // namespace corvantis::integrations
