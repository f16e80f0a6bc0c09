// The root side of a Linux update, its test form run directly on a folder that stands in for the system's
// root: stand-ins of dpkg-query, dpkg (the real one compares versions) and apt-get record what they are
// given, and the user's package lies in a folder of the user's, where it can be swapped at any moment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "os/process.h"
#include "shell/services/update_helper_protocol.h"
#include "update_signing.h"

using namespace corvantis;
namespace fs = std::filesystem;
using testing_support::facts;
using testing_support::TestKey;

namespace {

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& p, const std::string& text,
                fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(p, perms);
}

const fs::perms kScript = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;

struct HelperRoot {
  fs::path base = fs::temp_directory_path() / ("corvantis-helper-" + std::to_string(getpid()));
  fs::path root = base / "root", user = base / "user";
  fs::path calls = root / "calls.log";
  TestKey key;

  HelperRoot() {
    fs::remove_all(base);
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "usr/bin");
    fs::create_directories(user / "bin");
    write_text(root / "update-key.pub", key.public_key());
    const std::string r = root.string();
    write_text(root / "usr/bin/dpkg-query",
               "#!/bin/sh\necho \"dpkg-query $*\" >> " + r + "/calls.log\n[ -f " + r + "/on-query ] && sh " +
                   r + "/on-query\n[ -f " + r + "/installed-version ] || exit 1\nprintf %s \"$(cat " + r +
                   "/installed-version)\"\n",
               kScript);
    write_text(root / "usr/bin/dpkg",
               "#!/bin/sh\necho \"dpkg $*\" >> " + r + "/calls.log\nexec /usr/bin/dpkg \"$@\"\n", kScript);
    write_text(root / "usr/bin/apt-get",
               "#!/bin/sh\necho \"apt-get $*\" >> " + r + "/calls.log\ncp \"$3\" " + r +
                   "/received.deb\nstat -c '%a %u' \"$(dirname \"$3\")\" > " + r +
                   "/received-folder\nexit $(cat " + r + "/apt-status 2>/dev/null || echo 0)\n",
               kScript);
    // Programs of the same names in the caller's own folder, first on the PATH it passes.
    for (const char* name : {"apt-get", "dpkg", "dpkg-query"})
      write_text(user / "bin" / name, "#!/bin/sh\ntouch " + (user / "bin/ran").string() + "\n", kScript);
  }
  ~HelperRoot() { fs::remove_all(base); }

  // The helper's status, run as pkexec would run it but with the caller's PATH left in place.
  int run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {CORVANTIS_UPDATE_HELPER_TEST};
    argv.insert(argv.end(), args.begin(), args.end());
    os::SpawnOptions options;
    options.extra_env = {{"CORVANTIS_UPDATE_HELPER_TEST_ROOT", root.string()},
                         {"PATH", (user / "bin").string() + ":/usr/bin:/bin"}};
    options.stdout_null = true;
    auto child = os::spawn(argv, options);
    if (!child) return -1;
    auto status = os::wait_exit(child->pid, std::chrono::seconds(60));
    if (!status) os::kill_tree(child->pid), os::wait_exit(child->pid);
    return status.value_or(-1);
  }
};

std::string this_platform() { return "linux-" + shell::update_arch(); }

}  // namespace

// The package is checked by the helper on a copy of root's own, so a swap of the user's file before or
// after that check changes nothing that is installed; the version must be newer than the installed one; the
// key is the one it was built with, and every program is found by its absolute path.
TEST(UpdateHelper, InstallsOnlyTheBytesItCheckedItself) {
  const std::string deb = "corvantis_0.2.0_amd64.deb";
  const std::string good = "!<arch>\ndebian-binary 0.2.0", evil = "!<arch>\ndebian-binary evil";
  TestKey other;
  struct Case {
    const char* name;
    std::function<void(HelperRoot&, fs::path& package, std::string& signature)> arrange;
    int status;
    bool installs;
  } cases[] = {
      {"a newer signed package", [](HelperRoot&, fs::path&, std::string&) {}, shell::kHelperInstalled, true},
      {"swapped after the program's check",
       [&](HelperRoot&, fs::path& package, std::string&) { write_text(package, evil); },
       shell::kHelperSignatureRefused, false},
      {"swapped after the helper's copy",
       [&](HelperRoot& h, fs::path& package, std::string&) {
         write_text(h.root / "on-query", "printf 'evil' > " + package.string() + "\n");
       },
       shell::kHelperInstalled, true},
      {"signed with another key",
       [&](HelperRoot&, fs::path&, std::string& signature) {
         signature = other.sign(good, facts("0.2.0", this_platform(), deb));
       },
       shell::kHelperSignatureRefused, false},
      {"signed without the release's facts",
       [&](HelperRoot& h, fs::path&, std::string& signature) {
         signature = h.key.sign(good, "timestamp:1700000000\tfile:" + deb);
       },
       shell::kHelperSignatureRefused, false},
      {"signed for Windows",
       [&](HelperRoot& h, fs::path&, std::string& signature) {
         signature = h.key.sign(good, facts("0.2.0", "windows-x86_64", deb));
       },
       shell::kHelperSignatureRefused, false},
      {"signed as a program",
       [&](HelperRoot& h, fs::path&, std::string& signature) {
         signature = h.key.sign(good, facts("0.2.0", this_platform(), "Corvantis_0.2.0_x64-setup.exe"));
       },
       shell::kHelperSignatureRefused, false},
      {"the installed version",
       [](HelperRoot& h, fs::path&, std::string&) { write_text(h.root / "installed-version", "0.2.0"); },
       shell::kHelperNotNewer, false},
      {"an older version",
       [](HelperRoot& h, fs::path&, std::string&) { write_text(h.root / "installed-version", "0.10.0"); },
       shell::kHelperNotNewer, false},
      // The program's order: a pre-release or a build of the installed version is not newer, though dpkg
      // orders both above it.
      {"a pre-release of the installed version",
       [&](HelperRoot& h, fs::path&, std::string& signature) {
         write_text(h.root / "installed-version", "0.2.0");
         signature = h.key.sign(good, facts("0.2.0-rc.1", this_platform(), deb));
       },
       shell::kHelperNotNewer, false},
      {"a build of the installed version",
       [&](HelperRoot& h, fs::path&, std::string& signature) {
         write_text(h.root / "installed-version", "0.2.0");
         signature = h.key.sign(good, facts("0.2.0+build.9", this_platform(), deb));
       },
       shell::kHelperNotNewer, false},
      {"signed for a file in another folder",
       [&](HelperRoot& h, fs::path&, std::string& signature) {
         signature = h.key.sign(good, facts("0.2.0", this_platform(), "../../" + deb));
       },
       shell::kHelperSignatureRefused, false},
      {"nothing installed",
       [](HelperRoot& h, fs::path&, std::string&) { fs::remove(h.root / "installed-version"); },
       shell::kHelperNotInstalled, false},
      {"apt-get fails",
       [](HelperRoot& h, fs::path&, std::string&) { write_text(h.root / "apt-status", "100"); }, 100, true},
      {"a folder in place of the package",
       [](HelperRoot& h, fs::path& package, std::string&) { package = h.user; }, shell::kHelperUnreadable,
       false},
      {"a FIFO in place of the package",
       [](HelperRoot&, fs::path& package, std::string&) {
         fs::remove(package);
         mkfifo(package.c_str(), 0600);
       },
       shell::kHelperUnreadable, false},
  };
  for (const auto& c : cases) {
    HelperRoot h;
    write_text(h.root / "installed-version", "0.1.49");
    fs::path package = h.user / deb;
    write_text(package, good);
    std::string signature = h.key.sign(good, facts("0.2.0", this_platform(), deb));
    c.arrange(h, package, signature);
    EXPECT_EQ(h.run({package.string(), signature}), c.status) << c.name;
    std::string calls = read_text(h.calls);
    EXPECT_EQ(calls.find("apt-get") != std::string::npos, c.installs) << c.name << "\n" << calls;
    if (c.installs) {
      EXPECT_EQ(read_text(h.root / "received.deb"), good) << c.name;
      // The copy lay in a folder of the helper's own, which only its owner could reach.
      EXPECT_EQ(read_text(h.root / "received-folder"), "700 " + std::to_string(geteuid()) + "\n") << c.name;
      EXPECT_NE(calls.find("apt-get install -y " + (h.root / "tmp/corvantis-update-").string()),
                std::string::npos)
          << calls;
      EXPECT_NE(calls.find("dpkg --compare-versions 0.2.0 gt 0.1.49"), std::string::npos) << calls;
    }
    EXPECT_TRUE(fs::is_empty(h.root / "tmp")) << c.name << ": the copy is removed";
    EXPECT_FALSE(fs::exists(h.user / "bin/ran")) << c.name << ": a program of the caller's ran";
  }
}

TEST(UpdateHelper, RefusesAnyOtherCommandLine) {
  HelperRoot h;
  for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                {"/tmp/p.deb"},
                                                                {"/tmp/p.deb", "sig", h.key.public_key()},
                                                                {"/tmp/p.deb", std::string(9000, 'A')}})
    EXPECT_EQ(h.run(args), shell::kHelperUsage) << args.size();
  EXPECT_FALSE(fs::exists(h.calls));
}
