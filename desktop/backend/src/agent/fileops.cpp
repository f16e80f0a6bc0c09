#include "agent/fileops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <random>

#include "agent/paths.h"

namespace fs = std::filesystem;

namespace corvantis::agent::fileops {
namespace {

std::mutex g_hook_mutex;
FaultHook g_hook;

// The file a chain of links ends at (relative links resolved against their own folder); the path itself
// when it is not a link. A dangling link yields the missing file it points at, so that writing creates it.
fs::path final_target(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    fs::path next = fs::read_symlink(path, ec);
    if (ec) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

std::string temp_name(const fs::path& target) {
  static thread_local std::mt19937_64 rng(std::random_device{}());
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 10; ++i) suffix.push_back(kDigits[rng() % 36]);
  return "." + target.filename().string() + "." + suffix + ".tmp";
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

void set_fault_hook(FaultHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
}

int injected_fault(std::string_view step, const fs::path& target) {
  std::lock_guard lock(g_hook_mutex);
  return g_hook ? g_hook(step, target) : 0;
}

std::optional<std::string> replace_file(const fs::path& given, std::string_view bytes) {
  if (!names_a_file(given.native())) return os::error_text(EINVAL);
  const fs::path target = final_target(given);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // The rename needs only the folder's permission: the file's own must be asked for, as a write in place would.
  if (existed && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return os::error_text(errno);

  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = folder / temp_name(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return os::error_text(errno);
  }
  if (fd < 0) return os::error_text(EEXIST);

  auto fail = [&](int err) -> std::optional<std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return os::error_text(err);
  };
  if (existed) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    // Only a privileged process may give a file away; others keep their own ownership.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
  }
  if (int err = injected_fault("write", target)) {
    (void)write_all(fd, bytes.substr(0, bytes.size() / 2));
    return fail(err);
  }
  if (int err = write_all(fd, bytes)) return fail(err);
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (int err = injected_fault("rename", target)) return fail(err);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  return std::nullopt;
}

ReadStatus read_regular_file_at(int dir_fd, const char* name, std::uint64_t max_bytes, std::string& bytes,
                                std::uint64_t& size, std::string* error) {
  bytes.clear();
  size = 0;
  auto failed = [&](int err) {
    if (error) *error = os::error_text(err);
    bytes.clear();
    return ReadStatus::Failed;
  };
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failed(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return failed(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadStatus::NotRegular;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  if (size > max_bytes) {
    ::close(fd);
    return ReadStatus::TooLarge;
  }
  // One byte beyond the cap tells a file that grew since fstat from one that did not.
  const std::uint64_t want = max_bytes == UINT64_MAX ? max_bytes : max_bytes + 1;
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, want)));
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have >= want) break;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(have * 2 + 4096, want)));
    }
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return failed(err);
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
    // Everything fstat announced is in: the file is taken as it was then, without one more read for EOF.
    if (size > 0 && have == size) break;
  }
  ::close(fd);
  bytes.resize(have);
  if (have > max_bytes) {
    size = have;
    bytes.clear();
    return ReadStatus::TooLarge;
  }
  return ReadStatus::Ok;
}

ReadResult read_regular_file(const fs::path& path, std::uint64_t max_bytes) {
  ReadResult r;
  if (!names_a_file(path.native())) {
    r.error = os::error_text(EINVAL);
    return r;
  }
  r.status = read_regular_file_at(AT_FDCWD, path.c_str(), max_bytes, r.bytes, r.size, &r.error);
  return r;
}

}  // namespace corvantis::agent::fileops
