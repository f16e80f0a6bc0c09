#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "integrations/mcp_host.h"
#include "os/process.h"
#include "test_handle.h"

using namespace corvantis;

namespace {
bool accepts_connections(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}
}  // namespace

TEST(McpHost, StartsOnALoopbackPortAndShutsDownThroughItsInterface) {
  if (os::find_on_path("node").empty()) GTEST_SKIP() << "node is not installed";
  auto dir = std::filesystem::temp_directory_path() / ("corvantis-mcp-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto marker = dir / "shutdown-received";
  // A host that records the shutdown request and then lingers, so that the kill path is exercised too.
  std::ofstream(dir / "server.mjs") << R"JS(
import http from "node:http";
import fs from "node:fs";
http.createServer((req, res) => {
  if (req.method === "POST" && req.url === "/shutdown") fs.writeFileSync(process.argv[2] ?? ")JS"
                                    << marker.string() << R"JS(", req.headers.host);
  res.end();
}).listen(Number(process.env.MCP_HOST_PORT), "127.0.0.1");
)JS";
  testing_support::StateOnlyHandle app;
  testing::internal::CaptureStderr();
  integrations::start_mcp_host(app, {dir / "server.mjs", {}});
  std::string line = testing::internal::GetCapturedStderr();
  auto state = app.state().try_get<integrations::McpHostState>();
  ASSERT_TRUE(state) << line;
  EXPECT_EQ(line, "mcp-host started on port " + std::to_string(state->port) + "\n");
  EXPECT_NE(state->port, integrations::kFallbackMcpHostPort);
  pid_t child = state->child;
  // The host needs a moment to listen, longer on a loaded machine.
  for (int i = 0; i < 200 && !accepts_connections(state->port); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));

  auto before = std::chrono::steady_clock::now();
  integrations::shutdown_mcp_host(app);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
  std::ifstream got(marker);
  std::string host;
  std::getline(got, host);
  EXPECT_EQ(host, "127.0.0.1:" + std::to_string(state->port));
  EXPECT_EQ(state->child, -1);
  EXPECT_FALSE(os::is_running(child));
  integrations::shutdown_mcp_host(app);  // a second call finds no child and returns
  std::filesystem::remove_all(dir);
}

TEST(McpHost, ShutdownWithoutAHostReturnsAtOnce) {
  testing_support::StateOnlyHandle app;
  auto before = std::chrono::steady_clock::now();
  integrations::shutdown_mcp_host(app);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
}
