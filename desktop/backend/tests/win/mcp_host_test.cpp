// The MCP host child on Windows, run under wine: the shipped node.exe is run from its private copy in
// a kill-on-close job without a console, its output appended to the log, and the shutdown request goes
// over Winsock. The helper program stands in for the runtime (it acts as a host when given the script).
#include <windows.h>
// (after the base header)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../test_handle.h"
#include "integrations/mcp_host.h"
#include "os/process.h"
#include "os/win/process_win.h"
#include "os/win/wide.h"
#include "test_support.h"

using namespace corvantis;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of the first "key=" line at or after `from` in the log, once it is there (bounded wait).
std::string log_value(const fs::path& log, const std::string& key, std::size_t from = 0) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::istringstream lines(
        read_all(log).substr(std::min(from, static_cast<std::size_t>(fs::file_size(log)))));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(key + "=", 0) == 0 && !lines.eof()) return line.substr(key.size() + 1);
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

// A resource folder with the host script and the helper shipped as the runtime, and empty per-user folders.
struct Layout {
  fs::path root;
  integrations::McpHostFolders folders;
  explicit Layout(const std::string& name) {
    root =
        fs::temp_directory_path() / ("corvantis-mcp-" + name + "-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(root);
    folders = {root / "app", root / "local", root / "local" / "logs"};
    fs::create_directories(script().parent_path());
    std::ofstream(script()) << "// host\n";
    fs::create_directories(shipped_runtime().parent_path());
    fs::copy_file(test::helper_path(), shipped_runtime());
  }
  ~Layout() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path script() const { return folders.resource_dir / "resources" / "mcp-host" / "server.mjs"; }
  fs::path shipped_runtime() const { return folders.resource_dir / "resources" / "node" / "node.exe"; }
  fs::path copy() const { return folders.local_data_dir / "mcp-host" / "corvantis-mcp-node.exe"; }
  fs::path log() const { return folders.log_dir / "mcp-host.log"; }
};

}  // namespace

TEST(WinMcpHost, StartsWithoutAConsoleInAKillOnCloseJob) {
  Layout layout("flags");
  std::vector<os::win::CreateProcessCall> calls;
  os::win::set_create_process_hook([&](const os::win::CreateProcessCall& call) {
    calls.push_back(call);
    return static_cast<DWORD>(ERROR_ACCESS_DENIED);
  });
  testing_support::StateOnlyHandle app;
  integrations::start_mcp_host(app, integrations::locate_mcp_host(layout.folders), layout.folders.log_dir);
  os::win::set_create_process_hook(nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].flags & CREATE_NO_WINDOW);
  EXPECT_FALSE(calls[0].flags & CREATE_NEW_CONSOLE);
  EXPECT_TRUE(calls[0].kill_on_close);
  EXPECT_FALSE(calls[0].stdin_null);  // standard input is inherited
  EXPECT_EQ(fs::path(calls[0].application), layout.copy());
  EXPECT_EQ(calls[0].command_line, os::win::command_line({layout.copy().string(), layout.script().string()}));
  EXPECT_EQ(fs::path(*calls[0].cwd), layout.script().parent_path());
  // A failed start leaves no state: the port asked for is the fallback.
  EXPECT_EQ(integrations::mcp_host_port(app), integrations::kFallbackMcpHostPort);
}

TEST(WinMcpHost, RunsTheCopyWithItsPortLogsBothStreamsAndShutsDownItsTree) {
  Layout layout("run");
  int ports[2] = {};
  DWORD hosts[2] = {}, servers[2] = {};
  for (int run = 0; run < 2; ++run) {
    testing_support::StateOnlyHandle app;
    std::size_t from = fs::exists(layout.log()) ? fs::file_size(layout.log()) : 0;
    auto where = integrations::locate_mcp_host(layout.folders);
    EXPECT_EQ(where.runtime, layout.copy());
    integrations::start_mcp_host(app, where, layout.folders.log_dir);
    auto state = app.state().try_get<integrations::McpHostState>();
    ASSERT_TRUE(state);
    ports[run] = integrations::mcp_host_port(app);
    hosts[run] = static_cast<DWORD>(state->child);
    servers[run] = static_cast<DWORD>(std::stoul("0" + log_value(layout.log(), "child", from)));
    ASSERT_NE(servers[run], 0u);
    EXPECT_EQ(log_value(layout.log(), "port", from), std::to_string(ports[run]));
    EXPECT_EQ(log_value(layout.log(), "token", from), "64");
    EXPECT_EQ(fs::path(log_value(layout.log(), "cwd", from)), layout.script().parent_path());

    if (run == 0) {
      // The program's own shutdown: the request arrives whole, then the host and what it started end.
      auto started = std::chrono::steady_clock::now();
      integrations::shutdown_mcp_host(app);
      EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
      EXPECT_NE(read_all(layout.log())
                    .find("request=" + integrations::mcp_host_shutdown_request(ports[run], state->token)),
                std::string::npos);
      EXPECT_EQ(state->child, -1);
    } else {
      // The program ended without a shutdown: its handle on the job closes, and the job ends the tree.
      EXPECT_TRUE(os::win::close_job(state->child));
    }
    EXPECT_TRUE(test::ends_within(hosts[run], 10s)) << run;
    EXPECT_TRUE(test::ends_within(servers[run], 10s)) << run;
    if (run == 1) os::wait_exit(state->child, 5s);
  }
  // The log grows across runs and holds both streams of both.
  std::string log = read_all(layout.log());
  EXPECT_NE(log.find("port=" + std::to_string(ports[0]) + "\n"), std::string::npos);
  EXPECT_NE(log.find("port=" + std::to_string(ports[1]) + "\n"), std::string::npos);
  auto first_err = log.find("host err\n");
  ASSERT_NE(first_err, std::string::npos);
  EXPECT_NE(log.find("host err\n", first_err + 1), std::string::npos);
}

// A system that refuses the job (or its limit, or the joining) still gets a host; its shutdown ends it.
TEST(WinMcpHost, StartsWhenItsJobCannotBeMade) {
  for (auto fault : {os::win::JobFault::Create, os::win::JobFault::Limit, os::win::JobFault::Assign}) {
    SCOPED_TRACE(static_cast<int>(fault));
    Layout layout("nojob" + std::to_string(static_cast<int>(fault)));
    testing_support::StateOnlyHandle app;
    os::win::set_job_fault(fault);
    integrations::start_mcp_host(app, integrations::locate_mcp_host(layout.folders), layout.folders.log_dir);
    os::win::set_job_fault(os::win::JobFault::None);
    auto state = app.state().try_get<integrations::McpHostState>();
    ASSERT_TRUE(state);
    const DWORD host = static_cast<DWORD>(state->child);
    EXPECT_EQ(log_value(layout.log(), "port"), std::to_string(integrations::mcp_host_port(app)));
    const DWORD server = static_cast<DWORD>(std::stoul("0" + log_value(layout.log(), "child")));
    EXPECT_TRUE(os::win::job_members(state->child).empty());
    integrations::shutdown_mcp_host(app);
    EXPECT_TRUE(test::ends_within(host, 10s));
    // Without a job only what the system's tree kill finds goes with it.
    if (server) {
      if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, server)) {
        TerminateProcess(h, 1);
        WaitForSingleObject(h, 10000);
        CloseHandle(h);
      }
    }
  }
}

TEST(WinMcpHost, AShutdownAfterTheHostEndedDoesNotFail) {
  Layout layout("ended");
  testing_support::StateOnlyHandle app;
  integrations::start_mcp_host(app, integrations::locate_mcp_host(layout.folders), layout.folders.log_dir);
  auto state = app.state().try_get<integrations::McpHostState>();
  ASSERT_TRUE(state);
  ASSERT_FALSE(log_value(layout.log(), "child").empty());
  HANDLE host = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(state->child));
  ASSERT_NE(host, nullptr);
  TerminateProcess(host, 9);
  WaitForSingleObject(host, 10000);
  CloseHandle(host);
  integrations::shutdown_mcp_host(app);  // refused connection, the grace, a kill that finds nothing
  EXPECT_EQ(state->child, -1);
  integrations::shutdown_mcp_host(app);  // and a second time, with nothing left to take
}

TEST(WinMcpHost, ARunningCopyFromAnEarlierRunIsRunInstead) {
  Layout layout("busy");
  auto first = integrations::resolve_resource_binary(layout.folders, "resources/node/node.exe",
                                                     "corvantis-mcp-node.exe");
  ASSERT_EQ(first, layout.copy());
  auto old_size = fs::file_size(layout.copy());
  // The earlier run's host still runs from the copy, so Windows will not let it be replaced.
  os::SpawnOptions quiet;
  quiet.stdout_null = quiet.stderr_null = true;
  auto running = os::spawn({layout.copy().string(), "sleep", "30000"}, quiet);
  ASSERT_TRUE(running);
  std::ofstream(layout.shipped_runtime(), std::ios::app) << "a newer runtime";
  auto second = integrations::resolve_resource_binary(layout.folders, "resources/node/node.exe",
                                                      "corvantis-mcp-node.exe");
  EXPECT_EQ(second, layout.copy());
  EXPECT_EQ(fs::file_size(layout.copy()), old_size);
  os::kill_tree(running->pid);
  os::wait_exit(running->pid, 10s);
  // Once it has ended (and the system has let go of its image, which may take a moment), a later run
  // copies the newer runtime.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  do {
    EXPECT_EQ(integrations::resolve_resource_binary(layout.folders, "resources/node/node.exe",
                                                    "corvantis-mcp-node.exe"),
              layout.copy());
  } while (fs::file_size(layout.copy()) != fs::file_size(layout.shipped_runtime()) &&
           std::chrono::steady_clock::now() < deadline && (std::this_thread::sleep_for(100ms), true));
  EXPECT_EQ(fs::file_size(layout.copy()), fs::file_size(layout.shipped_runtime()));
  EXPECT_FALSE(fs::exists(layout.copy().string() + ".partial"));
}
