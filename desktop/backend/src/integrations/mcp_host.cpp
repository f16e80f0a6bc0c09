#include "integrations/mcp_host.h"

#include <signal.h>

#include <cstdio>
#include <future>
#include <thread>
#include <utility>

#include "config/app_config.h"
#include "os/known_folders.h"
#include "os/process.h"
#include "os/random.h"
#include "os/sockets.h"

namespace corvantis::integrations {
namespace {
// 32 random bytes as hex: the secret the host demands on every request of this run.
Result<std::string> make_host_token() {
  unsigned char bytes[32];
  if (auto filled = os::random_bytes(bytes, sizeof bytes); !filled) return fail(filled.error());
  static const char* digits = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

// Where an arranged host will start from, and whether its one start was made (or shutdown came first).
struct McpHostArrangement {
  McpHostFolders folders;
  std::chrono::milliseconds listen_wait{kMcpHostListenWait};
  std::thread::id main_thread;
  std::mutex mutex;  // guards done; taken before `locating` where both are
  bool done = false;
  std::mutex locating;  // guards where
  std::optional<McpHostLocation> where;
};

// Locating copies a shipped runtime, which may take a while: not at set-up, and not on the window thread
// when the need comes from elsewhere.
McpHostLocation arranged_location(McpHostArrangement& arranged) {
  std::lock_guard lock(arranged.locating);
  if (!arranged.where) arranged.where = locate_mcp_host(arranged.folders);
  return *arranged.where;
}

bool started_or_shut(McpHostArrangement& arranged) {
  std::lock_guard lock(arranged.mutex);
  return arranged.done;
}

// The host until it is shut down: its state stays behind after that.
std::shared_ptr<McpHostState> running_host(shell::AppHandle& app) {
  auto state = app.state().try_get<McpHostState>();
  if (!state) return nullptr;
  std::lock_guard lock(state->mutex);
  return state->shut_down ? nullptr : state;
}

void start_arranged_host(shell::AppHandle& app, McpHostArrangement& arranged) {
  std::lock_guard lock(arranged.mutex);
  if (std::exchange(arranged.done, true)) return;
  start_mcp_host(app, arranged_location(arranged), arranged.folders.log_dir, arranged.listen_wait);
}

}  // namespace

McpHostFolders default_mcp_host_folders() {
  return {os::program_dir(), config::local_data_dir(), config::log_dir()};
}

std::optional<std::filesystem::path> resolve_resource_path(const std::filesystem::path& resource_dir,
                                                           std::string_view relative) {
  if (resource_dir.empty()) return std::nullopt;
  // The relative path is written with forward slashes; the system's own separators from here on.
  auto path = (resource_dir / std::filesystem::path(std::string(relative))).make_preferred();
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> resolve_resource_binary(const McpHostFolders& folders,
                                                             std::string_view relative,
                                                             std::string_view copy_name) {
  auto source = resolve_resource_path(folders.resource_dir, relative);
  if (!source) return std::nullopt;
  if (folders.local_data_dir.empty()) return std::nullopt;
  auto dir = folders.local_data_dir / "mcp-host";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::nullopt;
  auto copy = dir / std::string(copy_name);
  // The new copy is written beside the old one and renamed over it, so that a run never starts a
  // half-written runtime. Where a copy still running from an earlier run cannot be replaced (Windows
  // refuses to rename over a running program), that older copy is used.
  auto partial = dir / (std::string(copy_name) + ".partial");
  std::filesystem::remove(partial, ec);
  if (std::filesystem::copy_file(*source, partial, ec)) {
    std::filesystem::permissions(partial, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::rename(partial, copy, ec);
    if (ec) std::filesystem::remove(partial, ec);
  }
  if (std::filesystem::exists(copy, ec)) return copy;
  return source;
}

McpHostLocation locate_mcp_host(const McpHostFolders& folders) {
  McpHostLocation where;
  auto script = resolve_resource_path(folders.resource_dir, kMcpHostScript);
  // Without a script there is no host, so the runtime is neither looked up nor copied.
  if (!script) return where;
  where.script = *script;
  if (auto runtime = resolve_resource_binary(folders, "resources/node/node.exe", "corvantis-mcp-node.exe"))
    where.runtime = *runtime;
  else if (auto runtime2 = resolve_resource_binary(folders, "resources/node/bin/node", "corvantis-mcp-node"))
    where.runtime = *runtime2;
  return where;
}

void arrange_mcp_host(shell::AppHandle& app, const McpHostFolders& folders,
                      std::chrono::milliseconds listen_wait) {
  auto arranged = std::make_shared<McpHostArrangement>();
  arranged->folders = folders;
  arranged->listen_wait = listen_wait;
  arranged->main_thread = std::this_thread::get_id();
  app.state().manage<McpHostArrangement>(arranged);
}

void arrange_mcp_host(shell::AppHandle& app) { arrange_mcp_host(app, default_mcp_host_folders()); }

std::shared_ptr<McpHostState> need_mcp_host(shell::AppHandle& app) {
  // With nothing arranged, or once the start was made or the host shut down, nothing is left to hand
  // over or wait for: the start holds the arrangement's lock until the host's state is in place.
  auto arranged = app.state().try_get<McpHostArrangement>();
  if (!arranged || started_or_shut(*arranged)) return running_host(app);
  if (std::this_thread::get_id() == arranged->main_thread) {
    start_arranged_host(app, *arranged);
  } else {
    // The runtime is copied here, and only the spawn is handed over: the child is told to die with the
    // thread that started it, which must be the main thread. A loop that never runs the start (the
    // program is ending) drops it, which also ends the wait.
    (void)arranged_location(*arranged);
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> done = started->get_future();
    app.post([&app, arranged, started] {
      start_arranged_host(app, *arranged);
      started->set_value();
    });
    done.wait_for(arranged->listen_wait);
  }
  return running_host(app);
}

int pick_loopback_port() { return os::free_loopback_port().value_or(kFallbackMcpHostPort); }

void start_mcp_host(shell::AppHandle& app, const McpHostLocation& where, const std::filesystem::path& log_dir,
                    std::chrono::milliseconds listen_wait) {
  std::error_code ec;
  if (where.script.empty() || !std::filesystem::exists(where.script, ec) || !where.script.has_parent_path()) {
    std::fprintf(stderr,
                 "mcp-host: server.mjs not found (run npm run prepare:mcp-bundle before release build)\n");
    return;
  }
  std::string runtime = "node";
  if (!where.runtime.empty() && std::filesystem::exists(where.runtime, ec)) runtime = where.runtime.string();
  int port = pick_loopback_port();
  Result<std::string> token = make_host_token();
  if (!token) {
    // Without a secret the host would refuse every request; better no host than an open one.
    std::fprintf(stderr, "mcp-host spawn failed: %s\n", token.error().text.c_str());
    return;
  }
  // Its own process group (so a kill reaches its servers too), stdin inherited, stdout and stderr appended
  // to the log or else dropped. The parent-death signal is SIGTERM, not SIGKILL: the host answers it by
  // ending its whole group, which takes the stdio servers it started with it; a SIGKILL would leave them
  // running under init.
  os::SpawnOptions options;
  options.extra_env = {{"MCP_HOST_PORT", std::to_string(port)}, {"MCP_HOST_TOKEN", *token}};
  options.stdin_null = false;
  options.stdout_null = options.stderr_null = true;
  options.cwd = where.script.parent_path();
  options.parent_death_signal = SIGTERM;
  options.job_optional = true;  // a host that may outlive the program beats no host
  const std::filesystem::path logs = log_dir.empty() ? config::log_dir() : log_dir;
  if (!logs.empty() && (std::filesystem::create_directories(logs, ec), !ec))
    options.output_file = logs / kMcpHostLogName;
  Result<os::Child> child = os::spawn({runtime, where.script.string()}, options);
  if (!child) {
    std::fprintf(stderr, "mcp-host spawn failed: %s\n", child.error().text.c_str());
    return;
  }
  auto state = std::make_shared<McpHostState>();
  state->port = port;
  state->token = std::move(*token);
  state->child = child->pid;
  state->started = std::chrono::steady_clock::now();
  state->listen_wait = listen_wait;
  app.state().manage<McpHostState>(state);
  std::fprintf(stderr, "mcp-host started on port %d\n", port);
}

int mcp_host_port(shell::AppHandle& app) {
  auto state = running_host(app);
  return state ? state->port : kFallbackMcpHostPort;
}

std::string mcp_host_shutdown_request(int port, const std::string& token) {
  return "POST /shutdown HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + kMcpHostTokenHeader +
         ": " + token + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void shutdown_mcp_host(shell::AppHandle& app) {
  if (auto arranged = app.state().try_get<McpHostArrangement>()) {
    std::lock_guard lock(arranged->mutex);
    arranged->done = true;
  }
  auto state = app.state().try_get<McpHostState>();
  if (!state) return;
  {
    std::lock_guard lock(state->mutex);
    state->shut_down = true;
  }
  if (Result<os::Fd> fd = os::connect_loopback(state->port, std::chrono::milliseconds(500)))
    (void)os::send_all(fd->get(), mcp_host_shutdown_request(state->port, state->token));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pid_t child;
  {
    std::lock_guard lock(state->mutex);
    child = std::exchange(state->child, -1);
  }
  if (child <= 0) return;
  os::kill_tree(child);
  os::wait_exit(child, std::chrono::milliseconds(2000));
}

}  // namespace corvantis::integrations
