#include "integrations/mcp_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <utility>

#include "os/process.h"

namespace corvantis::integrations {
namespace {
std::filesystem::path executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}
}  // namespace

McpHostLocation default_mcp_host_location() {
  auto resources = executable_dir() / "resources";
  return {resources / "mcp-host" / "server.mjs", executable_dir() / "corvantis-mcp-node"};
}

int pick_loopback_port() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kFallbackMcpHostPort;
  sockaddr_in addr = loopback(0);
  socklen_t len = sizeof addr;
  int port = kFallbackMcpHostPort;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

void start_mcp_host(shell::AppHandle& app, const McpHostLocation& where) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(where.script, ec)) {
    std::fprintf(stderr, "mcp-host: server.mjs not found (run npm run prepare:mcp-bundle before release build)\n");
    return;
  }
  std::string runtime = "node";
  if (!where.runtime.empty() && std::filesystem::is_regular_file(where.runtime, ec)) runtime = where.runtime.string();
  int port = pick_loopback_port();
  os::SpawnOptions options;
  options.extra_env["MCP_HOST_PORT"] = std::to_string(port);
  options.die_with_parent = true;
  os::SpawnResult child = os::spawn({runtime, where.script.string()}, options);
  if (!child.error.empty()) {
    std::fprintf(stderr, "mcp-host spawn failed: %s\n", child.error.c_str());
    return;
  }
  auto state = std::make_shared<McpHostState>();
  state->port = port;
  state->child = child.pid;
  app.state().manage<McpHostState>(state);
  std::fprintf(stderr, "mcp-host started on port %d\n", port);
}

void shutdown_mcp_host(shell::AppHandle& app) {
  auto state = app.state().try_get<McpHostState>();
  if (!state) return;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    timeval tv{0, 500 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr = loopback(state->port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      std::string request = "POST /shutdown HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(state->port) +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      ssize_t ignored = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      (void)ignored;
    }
    close(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pid_t child;
  {
    std::lock_guard lock(state->mutex);
    child = std::exchange(state->child, -1);
  }
  if (child <= 0) return;
  os::kill_tree(child);
  os::wait_exit(child);
}

}  // namespace corvantis::integrations
