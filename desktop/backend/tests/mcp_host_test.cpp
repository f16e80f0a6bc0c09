#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "bridge/dispatch.h"
#include "integrations/mcp_client.h"
#include "integrations/mcp_host.h"
#include "os/process.h"
#include "recording_responder.h"
#include "test_handle.h"

using namespace corvantis;
namespace fs = std::filesystem;

namespace {

// The body of an answer, or its error text.
std::string host_answer_text(const Result<std::string>& answer) {
  return answer ? *answer : answer.error().text;
}
fs::path temp_dir(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("corvantis-mcp-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text, bool executable = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

// Folders with a shipped script and a stand-in runtime: a shell script that records how it was started,
// writes one line to each output stream and then stays up like a host.
struct Layout {
  fs::path root;
  integrations::McpHostFolders folders;
  fs::path record;
  fs::path script() const { return folders.resource_dir / "resources/mcp-host/server.mjs"; }
  fs::path log() const { return folders.log_dir / "mcp-host.log"; }
};

std::string runtime_script(const fs::path& record, const std::string& mark) {
  return "#!/bin/bash\n"
         "echo \"" +
         mark +
         " out\"\n"
         "echo \"" +
         mark +
         " err\" >&2\n"
         "printf '%s\\n' \"$0\" \"$1\" \"$PWD\" \"$MCP_HOST_PORT\" \"$MCP_HOST_TOKEN\" > '" +
         record.string() +
         ".tmp'\n"
         "mv '" +
         record.string() + ".tmp' '" + record.string() +
         "'\n"
         "exec sleep 60\n";
}

Layout make_layout(const std::string& name, const std::string& mark = "run") {
  Layout l;
  l.root = temp_dir(name);
  l.folders = {l.root / "app", l.root / "local", l.root / "logs"};
  l.record = l.root / "record.txt";
  write_file(l.script(), "// host\n");
  write_file(l.folders.resource_dir / "resources/node/bin/node", runtime_script(l.record, mark), true);
  return l;
}

std::vector<std::string> wait_record(const fs::path& record) {
  for (int i = 0; i < 400 && !fs::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<std::string> lines;
  std::istringstream in(read_all(record));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool gone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::string stat = read_all("/proc/" + std::to_string(pid) + "/stat");
  auto close_paren = stat.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < stat.size() && stat[close_paren + 2] == 'Z';
}

bool wait_gone(pid_t pid) {
  for (int i = 0; i < 2000 && !gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return gone(pid);
}

std::string captured_start(shell::AppHandle& app, const integrations::McpHostFolders& folders,
                           std::optional<fs::path> log_dir = std::nullopt) {
  testing::internal::CaptureStderr();
  integrations::start_mcp_host(app, integrations::locate_mcp_host(folders),
                               log_dir.value_or(folders.log_dir));
  return testing::internal::GetCapturedStderr();
}

int port_command(shell::AppHandle& app) { return integrations::get_mcp_host_port(app).value().get<int>(); }
}  // namespace

TEST(McpHost, WithoutAScriptThereIsNoHostAndThePortIsTheFallback) {
  auto root = temp_dir("none");
  integrations::McpHostFolders folders{root / "app", root / "local", root / "logs"};
  // Both runtimes are shipped, only the script is missing.
  write_file(folders.resource_dir / "resources/node/node.exe", "#!/bin/sh\n", true);
  write_file(folders.resource_dir / "resources/node/bin/node", "#!/bin/sh\n", true);
  testing_support::StateOnlyHandle app;
  auto where = integrations::locate_mcp_host(folders);
  EXPECT_TRUE(where.script.empty());
  EXPECT_TRUE(where.runtime.empty());
  EXPECT_FALSE(fs::exists(folders.local_data_dir)) << "a runtime was copied for a host that cannot start";
  EXPECT_EQ(captured_start(app, folders),
            "mcp-host: server.mjs not found (run npm run prepare:mcp-bundle before release build)\n");
  EXPECT_FALSE(app.state().has<integrations::McpHostState>());
  EXPECT_EQ(port_command(app), 17391);
  EXPECT_EQ(integrations::mcp_host_port(app), 17391);
  fs::remove_all(root);
}

TEST(McpHost, TheChildRunsTheRuntimeCopyWithThePortAndTheSecretInItsEnvironment) {
  Layout l = make_layout("env");
  testing_support::StateOnlyHandle app;
  auto where = integrations::locate_mcp_host(l.folders);
  auto copy = l.folders.local_data_dir / "mcp-host" / "corvantis-mcp-node";
  EXPECT_EQ(where.runtime, copy);
  std::string line = captured_start(app, l.folders);
  auto state = app.state().try_get<integrations::McpHostState>();
  ASSERT_TRUE(state) << line;
  EXPECT_EQ(line, "mcp-host started on port " + std::to_string(state->port) + "\n");
  EXPECT_NE(state->port, 17391);
  EXPECT_EQ(port_command(app), state->port);

  auto got = wait_record(l.record);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], copy.string());
  EXPECT_EQ(got[1], l.script().string());
  EXPECT_EQ(got[2], l.script().parent_path().string());
  EXPECT_EQ(got[3], std::to_string(port_command(app)));
  EXPECT_EQ(got[4], state->token);
  EXPECT_EQ(state->token.size(), 64u);
  EXPECT_EQ(state->token.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The program's own output never shows the secret.
  EXPECT_EQ(line.find(state->token), std::string::npos);

  pid_t child = state->child;
  integrations::shutdown_mcp_host(app);
  EXPECT_TRUE(wait_gone(child));
  fs::remove_all(l.root);
}

TEST(McpHost, TheFirstShippedRuntimeWinsAndEachRunHasItsOwnSecret) {
  Layout l = make_layout("both");
  write_file(l.folders.resource_dir / "resources/node/node.exe", runtime_script(l.record, "exe"), true);
  auto where = integrations::locate_mcp_host(l.folders);
  EXPECT_EQ(where.runtime, l.folders.local_data_dir / "mcp-host" / "corvantis-mcp-node.exe");
  std::string tokens[2];
  for (auto& token : tokens) {
    fs::remove(l.record);
    testing_support::StateOnlyHandle app;
    captured_start(app, l.folders);
    auto got = wait_record(l.record);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], where.runtime.string());
    token = got[4];
    integrations::shutdown_mcp_host(app);
  }
  EXPECT_NE(tokens[0], tokens[1]);
  fs::remove_all(l.root);
}

// The runtime copy is written beside the old one and renamed over it: a copy that fails keeps the old
// copy and leaves no half-written file, and a copy still running is replaced without disturbing it.
TEST(McpHost, TheRuntimeCopyIsReplacedWholeOrNotAtAll) {
  Layout l = make_layout("copy");
  const fs::path shipped = l.folders.resource_dir / "resources/node/bin/node";
  const fs::path copy = l.folders.local_data_dir / "mcp-host" / "corvantis-mcp-node";
  const fs::path partial = copy.string() + ".partial";
  auto resolve = [&] {
    return integrations::resolve_resource_binary(l.folders, "resources/node/bin/node", "corvantis-mcp-node");
  };
  ASSERT_EQ(resolve(), copy);
  EXPECT_EQ(read_all(copy), read_all(shipped));

  // The copy runs (the script stays up); a new shipped runtime replaces it all the same.
  testing_support::StateOnlyHandle app;
  captured_start(app, l.folders);
  ASSERT_EQ(wait_record(l.record).size(), 5u);
  write_file(shipped, runtime_script(l.record, "new"), true);
  ASSERT_EQ(resolve(), copy);
  EXPECT_EQ(read_all(copy), read_all(shipped));
  EXPECT_TRUE(fs::status(copy).permissions() == (fs::status(copy).permissions() | fs::perms::owner_exec));
  EXPECT_FALSE(fs::exists(partial));
  auto state = app.state().try_get<integrations::McpHostState>();
  ASSERT_TRUE(state);
  EXPECT_TRUE(os::is_running(state->child));
  integrations::shutdown_mcp_host(app);

  // A shipped runtime that cannot be copied (here a folder in its place) leaves the old copy in use, and
  // the half-written file of an earlier run is gone too.
  const std::string before = read_all(copy);
  write_file(partial, "half");
  fs::remove(shipped);
  fs::create_directories(shipped / "sub");
  EXPECT_EQ(resolve(), copy);
  EXPECT_EQ(read_all(copy), before);
  EXPECT_FALSE(fs::exists(partial));
  fs::remove_all(l.root);
}

TEST(McpHost, TheLogKeepsEarlierRunsAndBothStreams) {
  Layout l = make_layout("log", "first");
  write_file(l.log(), "from before\n");
  for (const char* mark : {"first", "second"}) {
    write_file(l.folders.resource_dir / "resources/node/bin/node", runtime_script(l.record, mark), true);
    fs::remove(l.record);
    testing_support::StateOnlyHandle app;
    captured_start(app, l.folders);
    wait_record(l.record);
    integrations::shutdown_mcp_host(app);
  }
  EXPECT_EQ(read_all(l.log()), "from before\nfirst out\nfirst err\nsecond out\nsecond err\n");
  fs::remove_all(l.root);
}

TEST(McpHost, AnUnusableLogFolderStillStartsTheHost) {
  Layout l = make_layout("nolog");
  write_file(l.root / "file", "a file where the log folder should be\n");
  testing_support::StateOnlyHandle app;
  captured_start(app, l.folders, l.root / "file" / "logs");
  ASSERT_TRUE(app.state().has<integrations::McpHostState>());
  EXPECT_EQ(wait_record(l.record).size(), 5u);
  integrations::shutdown_mcp_host(app);
  fs::remove_all(l.root);
}

TEST(McpHost, ShutdownSendsTheExactRequestWaitsThenKills) {
  // A listener plays the host; a sleeping child plays its process.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  listen(fd, 1);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  auto sleeper = os::spawn({"sleep", "60"});
  ASSERT_TRUE(sleeper) << sleeper.error();
  // The whole request arrives (the sender closes its side) and the child is killed afterwards.
  struct Received {
    std::string bytes;
  };
  auto received = std::async(std::launch::async, [fd] {
    Received r;
    int c = accept(fd, nullptr, nullptr);
    char buf[1024];
    ssize_t n;
    while ((n = recv(c, buf, sizeof buf, 0)) > 0) r.bytes.append(buf, static_cast<size_t>(n));
    close(c);
    return r;
  });

  testing_support::StateOnlyHandle app;
  auto state = std::make_shared<integrations::McpHostState>();
  state->port = port;
  state->token = "the-run-secret";
  state->child = sleeper->pid;
  app.state().manage(state);
  integrations::shutdown_mcp_host(app);
  Received got = received.get();
  EXPECT_EQ(got.bytes, "POST /shutdown HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nX-Corvantis-Host-Token: the-run-secret\r\nContent-Length: 0\r\n"
                           "Connection: close\r\n\r\n");
  close(fd);
  EXPECT_EQ(state->child, -1);
  EXPECT_TRUE(gone(sleeper->pid));
}

TEST(McpHost, AShutdownAfterTheHostDiedDoesNotFail) {
  Layout l = make_layout("dead");
  testing_support::StateOnlyHandle app;
  captured_start(app, l.folders);
  auto state = app.state().try_get<integrations::McpHostState>();
  ASSERT_TRUE(state);
  wait_record(l.record);
  os::kill_tree(state->child);
  for (int i = 0; i < 300 && os::is_running(state->child); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  integrations::shutdown_mcp_host(app);
  EXPECT_EQ(state->child, -1);
  integrations::shutdown_mcp_host(app);  // a second call finds no child and returns
  fs::remove_all(l.root);
}

TEST(McpHost, ShutdownWithoutAHostAsksNobody) {
  // A listener on the fallback port would hear a shutdown sent to "wherever the host would be".
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(integrations::kFallbackMcpHostPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool listening = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 4) == 0;

  testing_support::StateOnlyHandle app;
  integrations::shutdown_mcp_host(app);
  EXPECT_FALSE(app.state().has<integrations::McpHostState>());
  if (listening) {
    // A loopback connect is complete when it returns, so a connection made would be waiting here now.
    int c = accept(fd, nullptr, nullptr);
    int e = errno;
    EXPECT_LT(c, 0) << "shutdown connected although no host was started";
    EXPECT_TRUE(e == EAGAIN || e == EWOULDBLOCK) << std::strerror(e);
    if (c >= 0) close(c);
  }
  close(fd);
}

TEST(McpHost, KillingTheProgramEndsTheHost) {
  Layout l = make_layout("sigkill");
  auto where = integrations::locate_mcp_host(l.folders);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The forked process plays the program: it starts the host from its only (main) thread and waits.
  pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    close(pipe_fds[0]);
    testing_support::StateOnlyHandle app;
    integrations::start_mcp_host(app, where, l.folders.log_dir);
    auto state = app.state().try_get<integrations::McpHostState>();
    pid_t host = state ? state->child : -1;
    ssize_t ignored = write(pipe_fds[1], &host, sizeof host);
    (void)ignored;
    for (;;) pause();
  }
  close(pipe_fds[1]);
  pid_t host = -1;
  ASSERT_EQ(read(pipe_fds[0], &host, sizeof host), static_cast<ssize_t>(sizeof host));
  close(pipe_fds[0]);
  ASSERT_GT(host, 0);
  wait_record(l.record);
  EXPECT_FALSE(gone(host));
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  EXPECT_TRUE(wait_gone(host));
  fs::remove_all(l.root);
}

TEST(McpHost, KillingTheProgramEndsTheShippedHostAndTheServersItStarted) {
  const fs::path resources = CORVANTIS_DESKTOP_DIR;
  std::string node = os::find_on_path("node");
  if (node.empty()) GTEST_SKIP() << "node is not installed";
  if (!fs::exists(resources / "resources/mcp-host/node_modules/@modelcontextprotocol/sdk"))
    GTEST_SKIP() << "the host's packages are not installed (npm ci in desktop/resources/mcp-host)";
  auto root = temp_dir("orphans");
  integrations::McpHostFolders folders{resources, root / "local", root / "logs"};
  auto where = integrations::locate_mcp_host(folders);
  struct Started {
    pid_t host = -1;
    int port = 0;
    char token[65] = {};
  };
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  // The forked process plays the program, as in KillingTheProgramEndsTheHost.
  pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    close(pipe_fds[0]);
    testing_support::StateOnlyHandle app;
    integrations::start_mcp_host(app, where, folders.log_dir);
    Started started;
    if (auto state = app.state().try_get<integrations::McpHostState>()) {
      started.host = state->child;
      started.port = state->port;
      std::snprintf(started.token, sizeof started.token, "%s", state->token.c_str());
    }
    ssize_t ignored = write(pipe_fds[1], &started, sizeof started);
    (void)ignored;
    for (;;) pause();
  }
  close(pipe_fds[1]);
  Started started;
  ASSERT_EQ(read(pipe_fds[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
  close(pipe_fds[0]);
  ASSERT_GT(started.host, 0);
  auto ask = [&](const std::string& path, const Json& body) {
    return integrations::mcp_host_http_request(started.port, started.token, path, body.dump());
  };
  Result<std::string> ready;
  for (int i = 0; i < 400; ++i) {
    ready = ask("/tools", Json{{"serverId", "none"}});
    if (ready.has_value() || host_answer_text(ready).rfind("mcp-host unreachable", 0) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(ready.has_value()) << host_answer_text(ready);

  // A server that survives its input closing and SIGTERM: only the end of the host's group ends it.
  auto fixture = resources / "resources/mcp-host/test/fixtures/stdio-server.mjs";
  auto connected = ask("/connect", Json{{"serverId", "stubborn"},
                                        {"transport", "stdio"},
                                        {"command", node},
                                        {"args", Json::array({fixture.string()})},
                                        {"env", Json::object({{"FIXTURE_STUBBORN", "1"}})}});
  ASSERT_TRUE(connected.has_value()) << host_answer_text(connected);
  ASSERT_EQ(Json::parse(host_answer_text(connected)).value("ok", false), true) << host_answer_text(connected);
  auto called = ask("/call", Json{{"serverId", "stubborn"}, {"tool", "pid"}, {"arguments", Json::object()}});
  ASSERT_TRUE(called.has_value()) << host_answer_text(called);
  auto result = Json::parse(host_answer_text(called));
  pid_t server = Json::parse(result["result"]["content"][0]["text"].get<std::string>())["pid"].get<pid_t>();
  ASSERT_FALSE(gone(server));

  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  EXPECT_TRUE(wait_gone(started.host));
  EXPECT_TRUE(wait_gone(server)) << "a stdio server outlived the program";
  if (!gone(server)) kill(server, SIGKILL);
  fs::remove_all(root);
}

TEST(McpHost, AnArrangedHostStartsAtItsFirstNeedAndOnlyOnce) {
  Layout l = make_layout("arranged");
  testing_support::StateOnlyHandle app;
  integrations::arrange_mcp_host(app, l.folders);
  EXPECT_FALSE(app.state().has<integrations::McpHostState>());
  EXPECT_FALSE(fs::exists(l.folders.local_data_dir))
      << "the runtime was copied before anything needed the host";

  testing::internal::CaptureStderr();
  int port = port_command(app);  // the page's question for the port is a need
  std::string line = testing::internal::GetCapturedStderr();
  auto state = app.state().try_get<integrations::McpHostState>();
  ASSERT_TRUE(state) << line;
  EXPECT_EQ(port, state->port);
  EXPECT_NE(port, 17391);
  EXPECT_EQ(line, "mcp-host started on port " + std::to_string(port) + "\n");
  EXPECT_EQ(wait_record(l.record).size(), 5u);

  testing::internal::CaptureStderr();
  EXPECT_EQ(integrations::need_mcp_host(app), state);
  EXPECT_EQ(port_command(app), port);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a second host was started";

  pid_t child = state->child;
  integrations::shutdown_mcp_host(app);
  EXPECT_TRUE(wait_gone(child));
  fs::remove_all(l.root);
}

// A window thread's loop: what is posted runs on the thread that pumps it. `on_post` sees each hand-over.
class PumpedHandle : public testing_support::StateOnlyHandle {
 public:
  std::function<void()> on_post;
  void post(std::function<void()> fn) override {
    if (on_post) on_post();
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
  }
  void pump() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(posted_);
    }
    for (auto& fn : now) fn();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
};

TEST(McpHost, TheFirstNeedCopiesTheShippedRuntimeOffTheWindowThread) {
  Layout l = make_layout("off-window");
  PumpedHandle app;  // this test's thread is the window thread
  integrations::arrange_mcp_host(app, l.folders);
  const fs::path copy = l.folders.local_data_dir / "mcp-host" / "corvantis-mcp-node";
  std::vector<bool> copied_before_hand_over;
  app.on_post = [&] { copied_before_hand_over.push_back(fs::exists(copy)); };

  testing::internal::CaptureStderr();
  auto reply = std::make_shared<testing_support::RecordingResponder>();
  bridge::dispatch_command(app, shell::Invocation{"get_mcp_host_port", "main", Json::object()}, reply);
  std::optional<testing_support::Answer> answer;
  for (int i = 0; i < 1000 && !answer; ++i) {
    app.pump();
    answer = reply->wait(std::chrono::milliseconds(10));
  }
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answer);
  auto state = app.state().try_get<integrations::McpHostState>();
  ASSERT_TRUE(state);
  EXPECT_EQ(answer->value, state->port);
  // The window thread only spawned the host: the copy was made on the thread that asked.
  EXPECT_EQ(copied_before_hand_over, std::vector<bool>{true});
  EXPECT_EQ(wait_record(l.record).at(0), copy.string());

  pid_t child = state->child;
  integrations::shutdown_mcp_host(app);
  EXPECT_TRUE(wait_gone(child));
  fs::remove_all(l.root);
}

TEST(McpHost, AHostShutDownBeforeItsFirstNeedNeverStarts) {
  Layout l = make_layout("never");
  testing_support::StateOnlyHandle app;
  integrations::arrange_mcp_host(app, l.folders);
  integrations::shutdown_mcp_host(app);
  EXPECT_EQ(integrations::need_mcp_host(app), nullptr);
  EXPECT_EQ(port_command(app), 17391);
  EXPECT_FALSE(app.state().has<integrations::McpHostState>());
  EXPECT_FALSE(fs::exists(l.record));
  fs::remove_all(l.root);
}

TEST(McpHost, AShutDownHostIsNotOfferedAndNoNeedWaitsForTheWindowThread) {
  Layout l = make_layout("after-shutdown");
  PumpedHandle app;  // this test's thread is the window thread, and pumps nothing
  integrations::arrange_mcp_host(app, l.folders, std::chrono::seconds(3));
  int posts = 0;
  app.on_post = [&] { ++posts; };
  testing::internal::CaptureStderr();
  auto state = integrations::need_mcp_host(app);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(state);
  pid_t child = state->child;
  integrations::shutdown_mcp_host(app);
  EXPECT_TRUE(wait_gone(child));
  EXPECT_EQ(integrations::need_mcp_host(app), nullptr) << "a request would go to a port nobody listens on";
  EXPECT_EQ(port_command(app), 17391);

  // A need from another thread once the start is settled (here: shut down before any start) hands
  // nothing to a loop that may never run again, and does not sit out the listen wait.
  PumpedHandle never;
  integrations::arrange_mcp_host(never, l.folders, std::chrono::seconds(3));
  never.on_post = [&] { ++posts; };
  integrations::shutdown_mcp_host(never);
  for (auto* handle : {&app, &never}) {
    auto elsewhere =
        std::async(std::launch::async, [handle] { return integrations::need_mcp_host(*handle); });
    ASSERT_EQ(elsewhere.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(elsewhere.get(), nullptr);
  }
  EXPECT_EQ(posts, 0);
  fs::remove_all(l.root);
}

TEST(McpHost, TheFirstRequestToAnArrangedHostWaitsForItToListen) {
  const fs::path resources = CORVANTIS_DESKTOP_DIR;
  if (os::find_on_path("node").empty()) GTEST_SKIP() << "node is not installed";
  if (!fs::exists(resources / "resources/mcp-host/node_modules/@modelcontextprotocol/sdk"))
    GTEST_SKIP() << "the host's packages are not installed (npm ci in desktop/resources/mcp-host)";
  auto root = temp_dir("first-request");
  testing_support::StateOnlyHandle app;
  // Node's start on a machine as loaded as CI's can take longer than a user's editor would.
  integrations::arrange_mcp_host(app, {resources, root / "local", root / "logs"}, std::chrono::seconds(60));
  testing::internal::CaptureStderr();
  Outcome answer = integrations::mcp_host_request(app, "/tools", std::string("{\"serverId\":\"none\"}"));
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answer.is_ok()) << answer.error();
  EXPECT_EQ(Json::parse(answer.value().get<std::string>()),
            (Json{{"ok", false}, {"error", "server not connected: none"}}));
  auto state = app.state().try_get<integrations::McpHostState>();
  ASSERT_TRUE(state);
  pid_t child = state->child;
  integrations::shutdown_mcp_host(app);
  EXPECT_TRUE(wait_gone(child));
  fs::remove_all(root);
}

TEST(McpHost, TheShippedHostAnswersOnlyWithTheSecretAndEndsOnShutdown) {
  const fs::path resources = CORVANTIS_DESKTOP_DIR;
  if (os::find_on_path("node").empty()) GTEST_SKIP() << "node is not installed";
  if (!fs::exists(resources / "resources/mcp-host/node_modules/@modelcontextprotocol/sdk"))
    GTEST_SKIP() << "the host's packages are not installed (npm ci in desktop/resources/mcp-host)";
  auto root = temp_dir("real");
  integrations::McpHostFolders folders{resources, root / "local", root / "logs"};
  testing_support::StateOnlyHandle app;
  captured_start(app, folders);
  auto state = app.state().try_get<integrations::McpHostState>();
  ASSERT_TRUE(state);

  // The host needs a moment to listen; until then requests are unreachable.
  Outcome answer = Outcome::fail("");
  for (int i = 0; i < 400; ++i) {
    answer = integrations::mcp_host_request(app, "/tools", std::string("{\"serverId\":\"none\"}"));
    if (answer.is_ok() || answer.error().text.rfind("mcp-host unreachable", 0) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(answer.is_ok()) << answer.error();
  EXPECT_EQ(Json::parse(answer.value().get<std::string>()),
            (Json{{"ok", false}, {"error", "server not connected: none"}}));
  auto without =
      integrations::mcp_host_http_request(state->port, "", "/tools", std::string("{\"serverId\":\"none\"}"));
  EXPECT_FALSE(without.has_value());
  EXPECT_EQ(host_answer_text(without), "forbidden: missing or wrong host token");

  pid_t child = state->child;
  integrations::shutdown_mcp_host(app);
  EXPECT_TRUE(wait_gone(child));
  std::string log = read_all(root / "logs" / "mcp-host.log");
  EXPECT_NE(log.find("mcp-host listening on 127.0.0.1:" + std::to_string(state->port)), std::string::npos)
      << log;
  EXPECT_NE(log.find("POST /shutdown 200"), std::string::npos) << log;
  EXPECT_EQ(log.find(state->token), std::string::npos);
  fs::remove_all(root);
}
