// The update service against a loopback HTTP server: the endpoint rules, the manifest, signatures made
// with test keys and the release facts they sign, the bounds of the check and the download, and installs
// through a fake installer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "os/known_folders.h"
#include "os/process.h"
#include "recording_responder.h"
#include "service_call.h"
#include "shell/services/services.h"
#include "shell/services/update_helper_protocol.h"
#include "shell/services/updater.h"
#include "shell_fakes.h"
#include "update_signing.h"

using namespace corvantis;
using testing_support::b64;
using testing_support::facts;
using testing_support::TestKey;

namespace {

// One block of a generated body: a large answer is made as it is sent, never held.
std::string pattern_block() {
  std::string block(1 << 16, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i % 251);
  return block;
}

// One answer per path; every request is recorded with its headers.
class LoopbackServer {
 public:
  struct Route {
    int status = 200;
    std::string body;
    // In place of `body`: this many bytes (whole pattern blocks), declared as the answer's length unless
    // `undeclared` (then the end of the connection ends the body).
    std::uint64_t generated = 0;
    bool undeclared = false;
    // In place of `body`: one byte every this many milliseconds, for up to 30 s.
    int trickle_ms = 0;
  };
  struct Request {
    std::string target;
    std::map<std::string, std::string> headers;
  };

  LoopbackServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 16);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void route(const std::string& target, Route r) {
    std::lock_guard lock(mutex_);
    routes_[target] = std::move(r);
  }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Body bytes the client has taken so far, over all answers.
  std::uint64_t sent() const { return sent_; }

 private:
  void serve() {
    while (!stop_) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string data;
      char buf[4096];
      while (data.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
      }
      Request req;
      std::size_t line_end = data.find("\r\n");
      std::string line = data.substr(0, line_end);
      std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
      req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
      std::size_t pos = line_end + 2;
      while (pos < data.size()) {
        std::size_t e = data.find("\r\n", pos);
        if (e == pos || e == std::string::npos) break;
        std::string h = data.substr(pos, e - pos);
        std::size_t colon = h.find(':');
        std::string name = h.substr(0, colon);
        for (auto& ch : name) ch = static_cast<char>(std::tolower(ch));
        req.headers[name] = h.substr(colon + 2);
        pos = e + 2;
      }
      Route r{404, "not found"};
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
        if (auto it = routes_.find(req.target); it != routes_.end()) r = it->second;
      }
      std::string answer = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
      std::uint64_t length = r.generated ? r.generated : r.body.size();
      if (r.status != 204 && !r.undeclared && !r.trickle_ms)
        answer += "Content-Length: " + std::to_string(length) + "\r\n";
      answer += "\r\n";
      if (send_all(c, answer) && r.status != 204) send_body(c, r);
      close(c);
    }
  }
  // A client that stops reading ends the answer; the failed write raises no signal.
  bool send_all(int c, std::string_view data) {
    for (std::size_t done = 0; done < data.size();) {
      ssize_t n = send(c, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  void send_body(int c, const Route& r) {
    if (r.trickle_ms) {
      for (int i = 0; i < 30'000 / r.trickle_ms && !stop_ && send_all(c, "x"); ++i) {
        sent_ += 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(r.trickle_ms));
      }
      return;
    }
    if (!r.generated) {
      if (send_all(c, r.body)) sent_ += r.body.size();
      return;
    }
    static const std::string block = pattern_block();
    for (std::uint64_t at = 0; at < r.generated && !stop_; at += block.size()) {
      if (!send_all(c, block)) return;
      sent_ += block.size();
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<Request> requests_;
};

class FakeInstaller : public shell::Installer {
 public:
  std::vector<std::vector<std::string>> started;  // installers started, and run to their end
  std::vector<std::string> package_bytes;
  std::vector<int> statuses;     // the exit statuses of runs to come; 0 once none are left
  std::function<void()> on_run;  // called as each run starts, while the caller waits for it
  Result<void> start(const std::vector<std::string>& argv) override {
    record(argv, argv[0] == "msiexec" ? argv[2] : argv[0]);
    return {};
  }
  // Runs the root helper: "<pkexec> <helper> <package> <signature>".
  Result<int> run(const std::vector<std::string>& argv) override {
    record(argv, argv.at(2));
    if (on_run) on_run();
    if (statuses.empty()) return 0;
    int status = statuses.front();
    statuses.erase(statuses.begin());
    return status;
  }

 private:
  void record(const std::vector<std::string>& argv, const std::string& file) {
    started.push_back(argv);
    std::ifstream in(file, std::ios::binary);
    package_bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

std::string manifest(const std::string& version, const Json& platforms) {
  return Json{{"version", version},
              {"notes", "Faster start"},
              {"pub_date", "2025-01-01T00:00:00Z"},
              {"platforms", platforms}}
      .dump();
}

struct UpdaterFixture : testing::Test {
  LoopbackServer server;
  TestKey key;
  std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("corvantis-updater-" + std::to_string(getpid()));
  void TearDown() override { std::filesystem::remove_all(root); }

  shell::UpdaterOptions options(std::vector<std::string> endpoints) {
    shell::UpdaterOptions o;
    o.config = {std::move(endpoints), key.public_key(), config::InstallMode::Passive};
    o.current_version = "0.1.49";
    o.targets = {"windows-x86_64-nsis", "windows-x86_64"};
    o.http = shell::curl_http_client();
    o.installer = installer;
    o.download_root = root;
    return o;
  }
  // This build's platform as the Linux program has it.
  shell::UpdaterOptions linux_options(std::vector<std::string> endpoints = {}) {
    auto o = options(std::move(endpoints));
    o.targets = {"linux-x86_64"};
    return o;
  }
  // A package served at `path`, signed for the release that names it.
  Json package(const std::string& path, const std::string& bytes,
               const std::string& platform = "windows-x86_64") {
    server.route(path, {200, bytes});
    return Json{{"url", server.url(path)},
                {"signature", key.sign(bytes, facts("0.2.0", platform, path.substr(1)))}};
  }
  // A release of version 0.2.0 at `path` whose signature names `comment`.
  shell::Release release(const std::string& path, const std::string& bytes, const std::string& comment,
                         const std::string& version = "0.2.0") {
    server.route(path, {200, bytes});
    return {version, "", "", server.url(path), key.sign(bytes, comment), ""};
  }
  // Folders the downloads left behind.
  std::size_t leftovers() {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(root, ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
      ++n;
    return n;
  }
};

std::string check_text(const Result<std::optional<shell::Release>>& r) {
  if (!r) return "error: " + r.error().text;
  auto& rel = *r;
  return rel ? "release " + rel->version + " " + rel->url : "no update";
}

}  // namespace

TEST_F(UpdaterFixture, EndpointTable) {
  Json platforms = {{"windows-x86_64", {{"url", server.url("/pkg.exe")}, {"signature", "sig"}}}};
  server.route("/valid", {200, manifest("0.2.0", platforms)});
  server.route("/same", {200, manifest("0.1.49", platforms)});
  server.route("/older", {200, manifest("0.1.3", platforms)});
  server.route("/none", {204, ""});
  server.route("/broken", {200, "<html>"});
  server.route("/single-no-url", {200, R"({"version":"0.2.0","signature":"s"})"});
  server.route("/single-no-sig", {200, R"({"version":"0.2.0","url":"https://x/p.exe"})"});
  server.route("/no-version", {200, R"({"url":"https://x","signature":"s"})"});
  server.route("/other-platform",
               {200, manifest("0.2.0", {{"linux-x86_64", {{"url", "u"}, {"signature", "s"}}}})});
  server.route("/server-error", {500, "oops"});
  std::string closed = "http://127.0.0.1:1/latest.json";  // nothing listens on port 1
  struct Case {
    const char* name;
    std::vector<std::string> endpoints;
    std::string expected;
    std::vector<std::string> asked;
  } cases[] = {
      {"404 then valid",
       {server.url("/missing"), server.url("/valid")},
       "release 0.2.0 " + server.url("/pkg.exe"),
       {"/missing", "/valid"}},
      {"both 404",
       {server.url("/missing"), server.url("/gone")},
       "error: Could not fetch a valid release JSON from the remote",
       {"/missing", "/gone"}},
      {"204 ends the search", {server.url("/none"), server.url("/valid")}, "no update", {"/none"}},
      {"same version", {server.url("/same")}, "no update", {"/same"}},
      {"older version", {server.url("/older")}, "no update", {"/older"}},
      {"unreadable then valid drops the failure",
       {server.url("/broken"), server.url("/valid")},
       "release 0.2.0 " + server.url("/pkg.exe"),
       {"/broken", "/valid"}},
      {"unreadable then 404 keeps the failure",
       {server.url("/broken"), server.url("/missing")},
       "error: the updater response is not a JSON object",
       {"/broken", "/missing"}},
      {"single package without url",
       {server.url("/single-no-url")},
       "error: the `url` field was not set on the updater response",
       {"/single-no-url"}},
      {"single package without signature",
       {server.url("/single-no-sig")},
       "error: the `signature` field was not set on the updater response",
       {"/single-no-sig"}},
      {"no version",
       {server.url("/no-version")},
       "error: the `version` field was not set on the updater response",
       {"/no-version"}},
      {"no package for this platform",
       {server.url("/other-platform")},
       "error: none of the platforms windows-x86_64-nsis, windows-x86_64 were found in the `platforms` "
       "object of the "
       "updater response",
       {"/other-platform"}},
      {"500 is only logged",
       {server.url("/server-error")},
       "error: Could not fetch a valid release JSON from the remote",
       {"/server-error"}},
      {"plain http elsewhere is refused unasked",
       {"http://downloads.example.com/latest.json", server.url("/missing")},
       "error: refusing to fetch an update over http (only https is allowed): "
       "http://downloads.example.com/latest.json",
       {"/missing"}},
      {"no connection is remembered",
       {closed},
       "error: error sending request for url (" + closed +
           "): Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server",
       {}},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    shell::Updater updater(options(c.endpoints));
    std::string got = check_text(updater.check({}));
    if (std::string(c.name) == "no connection is remembered") {
      // The connect time in curl's text varies; the rest is fixed.
      EXPECT_EQ(got.rfind("error: error sending request for url (" + closed +
                              "): Failed to connect to 127.0.0.1 port 1",
                          0),
                0u)
          << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.name;
    }
    auto requests = server.requests();
    std::vector<std::string> asked;
    for (std::size_t i = seen; i < requests.size(); ++i) asked.push_back(requests[i].target);
    seen = requests.size();
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

TEST_F(UpdaterFixture, CheckSendsAcceptAndThePagesHeadersAndPrefersTheInstallerKey) {
  Json platforms = {{"windows-x86_64", {{"url", "https://h/plain.exe"}, {"signature", "a"}}},
                    {"windows-x86_64-nsis", {{"url", "https://h/nsis.exe"}, {"signature", "b"}}}};
  server.route("/latest.json?channel=stable", {200, manifest("1.0.0-beta.2", platforms)});
  shell::Updater updater(options({server.url("/latest.json?channel=stable")}));
  auto r = updater.check({{"Cache-Control", "no-cache, no-store, must-revalidate"}, {"Pragma", "no-cache"}});
  EXPECT_EQ(check_text(r), "release 1.0.0-beta.2 https://h/nsis.exe");
  auto& rel = **r;
  EXPECT_EQ(rel.notes, "Faster start");
  EXPECT_EQ(rel.pub_date, "2025-01-01T00:00:00Z");
  auto req = server.requests().at(0);
  EXPECT_EQ(req.headers["accept"], "application/json");
  EXPECT_EQ(req.headers["cache-control"], "no-cache, no-store, must-revalidate");
  EXPECT_EQ(req.headers["pragma"], "no-cache");
}

TEST(UpdaterVersions, SemanticVersionOrder) {
  struct Case {
    const char *a, *b;
    std::optional<int> order;
  } cases[] = {
      {"0.1.50", "0.1.49", 1},
      {"0.1.49", "0.1.49", 0},
      {"0.1.9", "0.1.49", -1},
      {"1.0.0", "0.99.99", 1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0+build.5", "1.0.0", 0},
      {"1.0", "1.0.0", std::nullopt},
      {"01.0.0", "1.0.0", std::nullopt},
      {"x.y.z", "1.0.0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST_F(UpdaterFixture, ASignedPackageInstallsWithThePassiveArguments) {
  const std::string bytes = "MZ\x90\x00 installer bytes";
  for (bool prehashed : {true, false}) {
    shell::Release rel{"0.2.0", "", "", server.url("/Corvantis_0.2.0_x64-setup.exe"), "", ""};
    server.route("/Corvantis_0.2.0_x64-setup.exe", {200, bytes});
    rel.signature =
        key.sign(bytes, facts("0.2.0", "windows-x86_64", "Corvantis_0.2.0_x64-setup.exe"), prehashed);
    shell::Updater updater(options({}));
    auto got = updater.download(rel, {{"Pragma", "no-cache"}});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->facts, (shell::SignedFacts{"0.2.0", "windows-x86_64", "Corvantis_0.2.0_x64-setup.exe"}));
    auto installed = updater.install(*got);
    EXPECT_TRUE(installed) << installed.error();
  }
  ASSERT_EQ(installer->started.size(), 2u);
  auto& argv = installer->started[0];
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(std::filesystem::path(argv[0]).filename(), "Corvantis_0.2.0_x64-setup.exe");
  EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()),
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS"}));
  EXPECT_EQ(installer->package_bytes[0], bytes);

  EXPECT_EQ(shell::installer_command("/t/Corvantis_0.2.0_x64_en-US.msi", config::InstallMode::Passive),
            (std::vector<std::string>{"msiexec", "/i", "/t/Corvantis_0.2.0_x64_en-US.msi", "/passive",
                                      "/promptrestart", "AUTOLAUNCHAPP=True"}));
}

TEST_F(UpdaterFixture, TamperedBytesAnotherKeyOrAChangedCommentNeverInstall) {
  const std::string bytes(4096, 'p');
  TestKey other;
  TestKey same_id_other_key;
  std::memcpy(same_id_other_key.id, key.id, 8);
  std::string tampered = bytes;
  tampered[2000] ^= 1;
  const std::string signed_facts = facts("0.2.0", "windows-x86_64", "p.exe");
  std::string good = key.sign(bytes, signed_facts);
  // The trusted comment line changed after signing.
  std::string changed_comment = key.sign(bytes, "timestamp:1 " + signed_facts);
  {
    auto decoded = std::string(changed_comment.size(), '\0');
    size_t len = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                      changed_comment.data(), changed_comment.size(), nullptr, &len, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    decoded.resize(len);
    decoded.replace(decoded.find("timestamp:1"), 11, "timestamp:2");
    changed_comment = b64(decoded);
  }
  struct Case {
    const char* name;
    std::string served, signature, error;
  } cases[] = {
      {"one tampered byte", tampered, good, "the update package does not match its signature"},
      {"another key", bytes, other.sign(bytes, signed_facts),
       "the update was signed with another key than the configured one"},
      {"another key with the same id", bytes, same_id_other_key.sign(bytes, signed_facts),
       "the update package does not match its signature"},
      {"changed trusted comment", bytes, changed_comment,
       "the trusted comment of the update signature does not match"},
      {"not a signature", bytes, "bm90IGEgc2lnbmF0dXJl", "the update signature could not be decoded"},
      {"not Base64", bytes, "%%%", "the update signature could not be decoded"},
  };
  for (const auto& c : cases) {
    server.route("/p.exe", {200, c.served});
    shell::Updater updater(options({}));
    auto got = updater.download({"0.2.0", "", "", server.url("/p.exe"), c.signature, ""}, {});
    EXPECT_FALSE(got) << c.name;
    EXPECT_EQ(got.error(), c.error) << c.name;
  }
  EXPECT_TRUE(installer->started.empty());
}

TEST_F(UpdaterFixture, DownloadFailuresAndRefusedAddresses) {
  shell::Updater updater(options({}));
  auto missing = updater.download({"0.2.0", "", "", server.url("/absent.exe"), "x", ""}, {});
  EXPECT_EQ(missing.error(), "Download request failed with status: 404");
  auto plain = updater.download({"0.2.0", "", "", "http://downloads.example.com/p.exe", "x", ""}, {});
  EXPECT_EQ(
      plain.error(),
      "refusing to fetch an update over http (only https is allowed): http://downloads.example.com/p.exe");
  auto file = updater.download({"0.2.0", "", "", "file:///etc/passwd", "x", ""}, {});
  EXPECT_EQ(file.error(),
            "refusing to fetch an update over file (only https is allowed): file:///etc/passwd");
  for (const char* ok : {"https://h/p", "http://127.0.0.1:9/p", "http://127.8.9.10/p", "http://localhost/p",
                         "http://LOCALHOST/p", "http://[::1]:8/p"})
    EXPECT_TRUE(shell::check_update_address(ok).has_value()) << ok;
  // Names that only look like the loopback range resolve wherever their owner likes.
  for (const char* look_alike : {"http://127.evil.example/p", "http://127.0.0.1.nip.io/p", "http://127./p",
                                 "http://localhost.example/p", "http://[::2]/p", "http://128.0.0.1/p"})
    EXPECT_EQ(shell::check_update_address(look_alike).error(),
              "refusing to fetch an update over http (only https is allowed): " + std::string(look_alike))
        << look_alike;
  EXPECT_TRUE(installer->started.empty());
  auto config = config::update_config();
  EXPECT_EQ(config.endpoints,
            (std::vector<std::string>{
                "https://downloads.corvantis.app/downloads/desktop/latest.json?channel=stable",
                "https://downloads.corvantis.app/downloads/desktop/latest.json"}));
  EXPECT_EQ(config.pubkey.size(), 152u);
  EXPECT_EQ(
      shell::verify_signature("x", key.sign("x", facts("0.2.0", "linux-x86_64", "x")), config.pubkey).error(),
      "the update was signed with another key than the configured one");
}

// The page's road: check, then download-and-install, through the service's platform operations.
TEST_F(UpdaterFixture, ServiceChecksThenInstallsAndAsksTheProgramToExit) {
  const std::string bytes = "installer";
  server.route("/latest.json", {200, manifest("0.2.0", {{"windows-x86_64", package("/setup.exe", bytes)}})});
  auto service = shell::updater_service(options({server.url("/latest.json")}));
  testing_support::FakeHandle app;
  service->setup(app);
  auto call = [&](const char* op, Json args) {
    return testing_support::call_operation(app, service, shell::Invocation{op, "main", std::move(args)});
  };
  auto bad_headers = call("shell:updater.check", {{"headers", {{"X-A", "1\r\nX-Injected: 1"}}}});
  EXPECT_EQ(bad_headers.error, "the header X-A is not a valid header");
  auto checked = call("shell:updater.check", {{"headers", {{"Pragma", "no-cache"}}}});
  ASSERT_TRUE(checked.ok) << checked.error;
  EXPECT_EQ(checked.value["version"], "0.2.0");
  EXPECT_EQ(checked.value["current_version"], "0.1.49");
  EXPECT_EQ(checked.value["notes"], "Faster start");
  auto unknown = call("shell:updater.download_and_install", {{"id", 99}});
  EXPECT_EQ(unknown.error, "no such update; check for updates first");
  EXPECT_TRUE(app.exit_codes.empty());
  auto installed = call("shell:updater.download_and_install", {{"id", checked.value["id"]}});
  ASSERT_TRUE(installed.ok) << installed.error;
  for (int i = 0; i < 100 && app.exit_codes.empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(app.exit_codes, std::vector<int>{0});
  ASSERT_EQ(installer->started.size(), 1u);
  EXPECT_EQ(installer->package_bytes[0], bytes);
}

// pkexec looks a relative program up in the caller's PATH, where the user could have put one: every program
// on the root side's line is named by its absolute path, and the package by its own.
TEST(UpdaterInstallerCommand, ADebianPackageGoesToTheRootHelperThroughPkexecByAbsolutePaths) {
  std::filesystem::path cwd = std::filesystem::current_path();
  struct Case {
    std::string path;
    std::vector<std::string> argv;
  };
  for (const Case& c : std::vector<Case>{
           {"/tmp/u/corvantis_0.2.0_amd64.deb",
            {"/usr/bin/pkexec", "/usr/lib/corvantis/corvantis-update-helper",
             "/tmp/u/corvantis_0.2.0_amd64.deb", "U0lH"}},
           {"u/CORVANTIS.DEB",
            {"/usr/bin/pkexec", "/usr/lib/corvantis/corvantis-update-helper",
             (cwd / "u/CORVANTIS.DEB").string(), "U0lH"}},
       }) {
    auto argv = shell::debian_install_command(c.path, "U0lH");
    EXPECT_EQ(argv, c.argv) << c.path;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(argv[i].front(), '/') << argv[i];
  }
  for (const Case& c : std::vector<Case>{
           {"/t/setup.exe", {"/t/setup.exe", "/P", "/R", "/UPDATE", "/ARGS"}},
           {"/t/Corvantis.msi",
            {"msiexec", "/i", "/t/Corvantis.msi", "/passive", "/promptrestart", "AUTOLAUNCHAPP=True"}},
       })
    EXPECT_EQ(shell::installer_command(c.path, config::InstallMode::Passive), c.argv) << c.path;
}

// The root helper's status decides: only 0 is an installed update; pkexec's 126 and 127 are a refused
// authorisation, the helper's own statuses its refusals, anything else apt-get's.
TEST_F(UpdaterFixture, ADebianPackageIsInstalledAndWaitedForAndOnlyStatusZeroSucceeds) {
  const std::string bytes = "!<arch>\ndebian-binary";
  auto rel = release("/corvantis_0.2.0_amd64.deb", bytes,
                     facts("0.2.0", "linux-x86_64", "corvantis_0.2.0_amd64.deb"));
  shell::Updater updater(linux_options());
  struct Case {
    int status;
    std::string outcome;
  } cases[] = {
      {0, "keeps running"},
      {1, "the update was not installed: apt-get ended with status 1"},
      {100, "the update was not installed: apt-get ended with status 100"},
      {126, "the update was not installed: authorisation refused"},
      {127, "the update was not installed: authorisation refused"},
      {shell::kHelperSignatureRefused,
       "the update was not installed: the installer refused the package's signature"},
      {shell::kHelperUnreadable, "the update was not installed: the installer could not read the package"},
      {shell::kHelperNotInstalled, "the update was not installed: the installed package could not be found"},
      {shell::kHelperNotNewer,
       "the update was not installed: the package is not newer than the installed one"},
  };
  for (const auto& c : cases) {
    installer->statuses = {c.status};
    auto got = updater.download(rel, {});
    ASSERT_TRUE(got) << got.error();
    auto installed = updater.install(*got);
    EXPECT_EQ(!installed                                       ? installed.error().text
              : *installed == shell::AfterInstall::KeepRunning ? "keeps running"
                                                               : "exits",
              c.outcome)
        << c.status;
    // Installed or refused, the package and its folder are gone once the install has ended.
    EXPECT_FALSE(std::filesystem::exists(got->file.parent_path())) << c.status;
    EXPECT_EQ(leftovers(), 0u) << c.status;
  }
  ASSERT_EQ(installer->started.size(), std::size(cases));
  const auto& argv = installer->started[0];
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + 2),
            (std::vector<std::string>{"/usr/bin/pkexec", "/usr/lib/corvantis/corvantis-update-helper"}));
  EXPECT_TRUE(std::filesystem::path(argv[2]).is_absolute());
  EXPECT_EQ(std::filesystem::path(argv[2]).filename(), "corvantis_0.2.0_amd64.deb");
  EXPECT_EQ(argv[3], rel.signature);
  EXPECT_EQ(installer->package_bytes[0], bytes);
  EXPECT_EQ(leftovers(), 0u);
}

// On Linux the program stays: a refused install keeps the offer for a second try, a done one waits
// for the page's relaunch.
TEST_F(UpdaterFixture, ServiceInstallsADebianPackageWithoutExitingAndKeepsTheOfferAfterAFailure) {
  const std::string bytes = "debian package";
  server.route(
      "/latest.json",
      {200, manifest("0.2.0", {{"linux-x86_64", package("/corvantis.deb", bytes, "linux-x86_64")}})});
  auto service = shell::updater_service(linux_options({server.url("/latest.json")}));
  testing_support::FakeHandle app;
  service->setup(app);
  auto call = [&](const char* op, Json args) {
    return testing_support::call_operation(app, service, shell::Invocation{op, "main", std::move(args)});
  };
  auto* page = app.add_window("main");
  // The page is told of the hand-over while the installer runs (pkexec waits for the password there).
  std::vector<std::vector<std::pair<std::string, Json>>> events_while_running;
  installer->on_run = [&] { events_while_running.push_back(page->events); };
  auto checked = call("shell:updater.check", Json::object());
  ASSERT_TRUE(checked.ok) << checked.error;
  const Json id = checked.value["id"];
  const std::vector<std::pair<std::string, Json>> handed_over = {
      {"shell:updater-installing", {{"id", id}, {"asks_password", true}}}};
  installer->statuses = {126};
  auto refused = call("shell:updater.download_and_install", {{"id", id}});
  EXPECT_EQ(refused.error, "the update was not installed: authorisation refused");
  EXPECT_EQ(leftovers(), 0u) << "a refused package goes with its folder";
  auto installed = call("shell:updater.download_and_install", {{"id", id}});
  ASSERT_TRUE(installed.ok) << installed.error;
  EXPECT_EQ(installer->started.size(), 2u);
  ASSERT_EQ(events_while_running.size(), 2u);
  EXPECT_EQ(events_while_running[0], handed_over);
  EXPECT_EQ(page->events.size(), 2u);

  // A package downloaded on its own is taken by its install, refused or not: a second install finds none.
  ASSERT_TRUE(call("shell:updater.download", {{"id", id}}).ok);
  EXPECT_EQ(leftovers(), 1u);
  installer->statuses = {shell::kHelperSignatureRefused};
  auto mismatch = call("shell:updater.install", {{"id", id}});
  EXPECT_EQ(mismatch.error, "the update was not installed: the installer refused the package's signature");
  EXPECT_EQ(leftovers(), 0u);
  EXPECT_EQ(call("shell:updater.install", {{"id", id}}).error, "the update has not been downloaded");
  // A started installer's exit follows its answer within milliseconds (the test above); none comes here.
  for (int i = 0; i < 30 && app.exit_codes.empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(app.exit_codes.empty());
}

// The signature covers the release's facts with the bytes: an old package offered as a newer version, a
// Windows installer's signature under a Debian package's name, a signature that names no release: each is
// refused, and nothing of it is kept.
TEST_F(UpdaterFixture, ASignatureHoldsOnlyForTheReleaseItNames) {
  const std::string bytes = "!<arch>\ndebian-binary";
  const std::string deb = "corvantis_0.2.0_amd64.deb";
  struct Case {
    const char* name;
    std::string comment;
    std::string offered_as;  // the manifest's version
    std::string key;         // the manifest's platform key it was found under
    std::string error;
  } cases[] = {
      {"minisign's own comment", "timestamp:1700000000\tfile:" + deb, "0.2.0", "",
       "the update signature does not name its version, platform and file"},
      {"an old package offered as 99.0.0", facts("0.1.0", "linux-x86_64", deb), "99.0.0", "",
       "the update signature was made for version 0.1.0, not 99.0.0"},
      {"an old package offered as itself", facts("0.1.0", "linux-x86_64", deb), "0.1.0", "",
       "the signed version 0.1.0 is not newer than the running version 0.1.49"},
      {"the running version", facts("0.1.49", "linux-x86_64", deb), "0.1.49", "",
       "the signed version 0.1.49 is not newer than the running version 0.1.49"},
      {"a Windows installer's signature under a .deb name",
       facts("0.2.0", "windows-x86_64", "Corvantis_0.2.0_x64-setup.exe"), "0.2.0", "",
       "the update signature was made for the platform windows-x86_64, not linux-x86_64"},
      {"another platform than its manifest key", facts("0.2.0", "linux-aarch64", deb), "0.2.0",
       "linux-x86_64", "the update signature was made for the platform linux-aarch64, not linux-x86_64"},
      {"another file's signature", facts("0.2.0", "linux-x86_64", "corvantis-tools_0.2.0_amd64.deb"), "0.2.0",
       "", "the update signature was made for the file corvantis-tools_0.2.0_amd64.deb, not " + deb},
      {"a fact named twice", facts("0.2.0", "linux-x86_64", deb) + " version:99.0.0", "0.2.0", "",
       "the update signature names its version twice"},
  };
  shell::Updater updater(linux_options());
  for (const auto& c : cases) {
    auto rel = release("/" + deb, bytes, c.comment, c.offered_as);
    rel.platform = c.key;
    auto got = updater.download(rel, {});
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error(), c.error) << c.name;
  }
  EXPECT_EQ(leftovers(), 0u);
  EXPECT_TRUE(installer->started.empty());
  // What a release's signing writes, with minisign's own timestamp beside the facts, passes.
  auto got = updater.download(
      release("/" + deb, bytes, "timestamp:1700000000\t" + facts("0.2.0", "linux-x86_64", deb)), {});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->facts, (shell::SignedFacts{"0.2.0", "linux-x86_64", deb}));
}

// A signed package for Linux that is no Debian package would otherwise be started with the Windows
// installer's switches.
TEST_F(UpdaterFixture, OnLinuxADownloadedFileIsNeverRunAsAProgram) {
  const std::string bytes = "MZ\x90 installer";
  shell::Updater updater(linux_options());
  for (std::string name : {"Corvantis_0.2.0_x64-setup.exe", "corvantis-0.2.0.AppImage", "update"}) {
    auto got = updater.download(release("/" + name, bytes, facts("0.2.0", "linux-x86_64", name)), {});
    ASSERT_TRUE(got) << got.error();
    auto installed = updater.install(*got);
    ASSERT_FALSE(installed) << name;
    EXPECT_EQ(installed.error(), "a Linux update must be a Debian package (.deb), not " + name);
    shell::discard(*got);
  }
  EXPECT_TRUE(installer->started.empty());
}

// The manifest's bound holds while it is read: an endless or over-long manifest is dropped after a few
// megabytes, whether it declares its length or not.
TEST_F(UpdaterFixture, AnOversizedManifestIsRefusedAsItArrives) {
  constexpr std::uint64_t huge = 256u << 20;
  struct Case {
    const char* name;
    LoopbackServer::Route route;
  } cases[] = {
      {"declared length", {200, "", huge}},
      {"no declared length", {200, "", huge, true}},
  };
  for (const auto& c : cases) {
    server.route("/latest.json", c.route);
    std::uint64_t before = server.sent();
    shell::Updater updater(options({server.url("/latest.json")}));
    EXPECT_EQ(check_text(updater.check({})), "error: the updater response is too large") << c.name;
    // What the client took, and the socket buffers between: far below the body.
    EXPECT_LT(server.sent() - before, 64u << 20) << c.name;
  }
}

// A server that trickles a byte now and then stays above the low-speed limit for ever: the whole check,
// over all its endpoints, and the whole download have an end of their own.
TEST_F(UpdaterFixture, TheCheckAndTheDownloadEndAtTheirTimeLimits) {
  LoopbackServer::Route trickle{200, "", 0, false, 200};
  server.route("/latest.json", trickle);
  server.route("/corvantis_0.2.0_amd64.deb", trickle);
  auto o = linux_options({server.url("/latest.json"), server.url("/latest.json")});
  o.bounds.check_time = o.bounds.download_time = std::chrono::seconds(1);
  shell::Updater updater(o);
  using Clock = std::chrono::steady_clock;
  auto started = Clock::now();
  auto checked = updater.check({});
  // The trickle lasts 30 s for each endpoint; the limit is 1 s for both.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
  EXPECT_FALSE(checked);
  started = Clock::now();
  auto got = updater.download({"0.2.0", "", "", server.url("/corvantis_0.2.0_amd64.deb"), "x", ""}, {});
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().text.find("timed out"), std::string::npos) << got.error();
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(UpdaterFixture, APackageOverItsBoundIsDroppedWithItsFile) {
  server.route("/corvantis_0.2.0_amd64.deb", {200, "", 4u << 20, true});
  auto o = linux_options();
  o.bounds.package_bytes = 1u << 20;
  auto url = server.url("/corvantis_0.2.0_amd64.deb");
  auto got = shell::Updater(o).download({"0.2.0", "", "", url, "x", ""}, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "the answer from " + url + " is too large");
  EXPECT_EQ(leftovers(), 0u);
}

namespace {
// The process's peak resident memory in kilobytes.
long resident_peak_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
}  // namespace

// A package of up to 2 GB goes to its file as it arrives and is verified from there: the program's memory
// does not grow with it.
TEST_F(UpdaterFixture, ThePackageGoesToItsFileAsItArrivesAndIsVerifiedThere) {
  constexpr std::uint64_t size = 192u << 20;
  const std::string deb = "corvantis_0.2.0_amd64.deb";
  server.route("/" + deb, {200, "", size});
  const std::string block = pattern_block();
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, 64);
  for (std::uint64_t at = 0; at < size; at += block.size())
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.data()), block.size());
  unsigned char hash[64];
  crypto_generichash_final(&state, hash, sizeof hash);
  shell::Release rel{
      "0.2.0", "", "", server.url("/" + deb), key.sign_digest(hash, facts("0.2.0", "linux-x86_64", deb)), ""};
  shell::Updater updater(linux_options());
  // Starts the peak afresh (where the kernel allows it) so that earlier tests in this process do not count.
  std::ofstream("/proc/self/clear_refs") << "5";
  long before = resident_peak_kb();
  auto got = updater.download(rel, {});
  long grown = resident_peak_kb() - before;
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(std::filesystem::file_size(got->file), size);
  EXPECT_LT(grown, 64 * 1024) << "kB";
  shell::discard(*got);
}

// An installed package replaces the running program's file: the relaunch must start the new file, not
// the "(deleted)" name the process link then shows.
TEST(UpdaterRelaunch, AReplacedProgramIsFoundAtItsInstalledPath) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corvantis-relaunch-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path program = dir / "corvantis-desktop";
  std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
  auto child = os::spawn({program.string(), "30"});
  ASSERT_TRUE(child) << child.error();
  std::filesystem::path link = "/proc/" + std::to_string(child->pid) + "/exe";
  // The child runs the copy once its link names it.
  for (int i = 0; i < 500 && os::installed_executable(link) != program; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(os::installed_executable(link), program);
  std::filesystem::copy_file("/bin/sleep", dir / "new", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(dir / "new", program);
  std::error_code ec;
  EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), program.string() + " (deleted)");
  EXPECT_EQ(os::installed_executable(link), program);
  EXPECT_TRUE(os::installed_executable(dir / "no-such-link").empty());
  os::kill_tree(child->pid);
  os::wait_exit(child->pid);
  std::filesystem::remove_all(dir);
}
