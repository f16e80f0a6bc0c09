// The root side of a Linux update, run through pkexec: "<helper> <package path> <signature in Base64>".
// The package lies in a folder of the user's, where another process of theirs could change it after the
// program checked it. So the helper copies it into a folder of its own that only root can reach, checks
// that copy's signature against the key it was built with (never one its caller names) and the signed
// version against the installed package (in the program's order of versions, and in dpkg's), and only
// then hands that copy to apt-get. Of its caller it takes
// the two arguments alone: pkexec clears the environment, and every program it runs is named by its
// absolute path with an environment of the helper's own.
//
// The test build (CORVANTIS_UPDATE_HELPER_TEST_ROOT, a program of its own that is never installed) puts
// every absolute path under the folder named by the environment variable of that name and reads the key
// from "update-key.pub" there, so that it runs without root against stand-ins of dpkg and apt-get.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/services/update_helper_protocol.h"
#include "shell/services/update_signature.h"
#include "shell/services/version_order.h"

namespace {

using namespace corvantis::shell;

constexpr std::uint64_t kMaxPackage = 2048ull << 20;
constexpr std::size_t kMaxSignature = 8192;

struct Refusal {
  int status;
};

[[noreturn]] void refuse(int status, const std::string& why) {
  std::fprintf(stderr, "corvantis-update-helper: %s\n", why.c_str());
  throw Refusal{status};
}

// The folder every absolute path lives under: the system's root, or a test's folder.
std::string root() {
#ifdef CORVANTIS_UPDATE_HELPER_TEST_ROOT
  const char* r = std::getenv("CORVANTIS_UPDATE_HELPER_TEST_ROOT");
  if (!r || r[0] != '/') refuse(kHelperUsage, "CORVANTIS_UPDATE_HELPER_TEST_ROOT must name a folder");
  return r;
#else
  return "";
#endif
}

std::string update_key(const std::string& root) {
#ifdef CORVANTIS_UPDATE_HELPER_TEST_ROOT
  std::ifstream in(root + "/update-key.pub");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
#else
  (void)root;
  return CORVANTIS_UPDATE_PUBKEY;
#endif
}

// Runs a program by its absolute path with a fixed environment; its status, and with `out` its first bytes
// of output.
int run(const std::vector<std::string>& argv, std::string* out = nullptr) {
  int pipe_fds[2] = {-1, -1};
  if (out && pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (out) dup2(pipe_fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    char* env[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"), const_cast<char*>("LC_ALL=C"),
                   const_cast<char*>("DEBIAN_FRONTEND=noninteractive"), nullptr};
    execve(args[0], args.data(), env);
    _exit(127);
  }
  if (out) {
    close(pipe_fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (out->size() < 4096) out->append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder that only root can reach, removed with what it holds when the helper ends.
struct PrivateFolder {
  std::string path, file;
  explicit PrivateFolder(const std::string& root) {
    std::string pattern = root + "/tmp/corvantis-update-XXXXXX";
    if (!mkdtemp(pattern.data()))
      refuse(kHelperUnreadable,
             "could not make a folder for the package: " + std::string(std::strerror(errno)));
    path = pattern;
    file = path + "/update.deb";
  }
  ~PrivateFolder() {
    unlink(file.c_str());
    rmdir(path.c_str());
  }
};

// Copies the caller's package, whatever stands at its path, into the private folder: only a regular file
// of bounded size, read without waiting on a FIFO or device that took its place.
void copy_package(const char* source, const std::string& target) {
  int in = open(source, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
    refuse(kHelperUnreadable, std::string("the package is not a readable file: ") + source);
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) refuse(kHelperUnreadable, "could not write the copy: " + std::string(std::strerror(errno)));
  std::vector<char> buffer(1 << 16);
  std::uint64_t copied = 0;
  for (;;) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refuse(kHelperUnreadable, "could not read the package: " + std::string(std::strerror(errno)));
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
    if (copied > kMaxPackage) refuse(kHelperUnreadable, "the package is too large");
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) refuse(kHelperUnreadable, "could not write the copy: " + std::string(std::strerror(errno)));
      done += w;
    }
  }
  close(in);
  if (close(out) != 0)
    refuse(kHelperUnreadable, "could not write the copy: " + std::string(std::strerror(errno)));
}

bool is_debian_version(const std::string& v) {
  return !v.empty() && v[0] >= '0' && v[0] <= '9' &&
         v.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.+~-:") ==
             std::string::npos;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

int install(const char* package, const std::string& signature) {
#ifndef CORVANTIS_UPDATE_HELPER_TEST_ROOT
  if (geteuid() != 0) refuse(kHelperUsage, "must run as root, through pkexec");
#endif
  umask(077);
  const std::string r = root();
  PrivateFolder folder(r);
  copy_package(package, folder.file);

  auto facts = verify_signature_file(folder.file, signature, update_key(r));
  if (!facts) refuse(kHelperSignatureRefused, facts.error().text);
  if (facts->platform != "linux-" + update_arch())
    refuse(kHelperSignatureRefused, "the package was signed for the platform " + facts->platform);
  if (!ends_with(facts->file, ".deb") || facts->file.find_first_of("/\\") != std::string::npos)
    refuse(kHelperSignatureRefused, "the package was signed as " + facts->file + ", not a Debian package");
  if (!is_debian_version(facts->version))
    refuse(kHelperSignatureRefused, "the signed version is not a Debian version: " + facts->version);

  std::string installed;
  if (run({r + "/usr/bin/dpkg-query", "-W", "-f=${Version}", "corvantis"}, &installed) != 0 ||
      !is_debian_version(installed))
    refuse(kHelperNotInstalled, "the installed corvantis package could not be found");
  // Newer in the program's own order (a pre-release or a build of the installed version is not), and
  // in dpkg's, by which apt-get would take it as a downgrade.
  const std::optional<int> order = compare_versions(facts->version, installed);
  if (!order || *order <= 0 ||
      run({r + "/usr/bin/dpkg", "--compare-versions", facts->version, "gt", installed}) != 0)
    refuse(kHelperNotNewer,
           "the signed version " + facts->version + " is not newer than the installed " + installed);

  int status = run({r + "/usr/bin/apt-get", "install", "-y", folder.file});
  return status < 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc != 3 || std::strlen(argv[2]) > kMaxSignature)
      refuse(kHelperUsage, "usage: corvantis-update-helper <package.deb> <signature in Base64>");
    return install(argv[1], argv[2]);
  } catch (const Refusal& r) {
    return r.status;
  }
}
