// POSIX form.
#include "os/replace_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <random>

#include "base/fault_hook.h"
#include "os/error_text.h"
#include "os/system_text.h"

namespace fs = std::filesystem;

namespace corvantis::os {
namespace {

// Short, whatever the target's name: a name of 240 to 255 bytes plus a suffix would pass the limit.
std::string temp_name() {
  static thread_local std::mt19937_64 rng(std::random_device{}());
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".cvt-";
  for (int i = 0; i < 10; ++i) name.push_back(kDigits[rng() % 36]);
  return name + ".tmp";
}

// A descriptor closed when it goes out of scope, so that no failure path of replace_file can leak one.
class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ~ScopedFd() { reset(); }
  int get() const { return fd_; }
  // Closes now; the close's own result, which for a file just written reports a failed write-back.
  int reset(int fd = -1) {
    const int closed = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = fd;
    return closed;
  }

 private:
  int fd_;
};

// ctime moves with every change to the file, also one that put back its size and modification time.
bool same_file_state(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether `name` in the folder is still the file that was read: the same metadata and, since a change
// within one clock tick leaves the times as they were, the same content.
bool still_the_file_read(int dir_fd, const std::string& name, const RegularFileRead& read) {
  struct stat now {};
  if (::fstatat(dir_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file_state(now, read.info))
    return false;
  std::string bytes;
  std::uint64_t size = 0;
  return read_regular_file_at(dir_fd, name.c_str(), read.bytes.size(), bytes, size) == ReadStatus::Ok &&
         bytes == read.bytes;
}

// The folder an open descriptor names now, as the system reports it.
fs::path folder_of(int dir_fd, const fs::path& fallback) {
  std::error_code ec;
  fs::path now = fs::read_symlink("/proc/self/fd/" + std::to_string(dir_fd), ec);
  return ec ? fs::absolute(fallback, ec) : now;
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

// Truncates and writes the file itself, never through a link.
int write_in_place(int dir_fd, const std::string& name, std::string_view bytes, std::optional<mode_t> mode) {
  ScopedFd file(::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                         mode.value_or(0666)));
  if (file.get() < 0) return errno;
  if (mode && ::fchmod(file.get(), *mode) != 0) return errno;
  if (int err = write_all(file.get(), bytes)) return err;
  if (::fsync(file.get()) != 0) return errno;
  return file.reset() != 0 ? errno : 0;
}

// Writes a file that must not exist yet: never over anything, never through a link. Returns the errno;
// a file made and then left half-written is removed.
int write_new_file_at(int dir_fd, const std::string& name, std::string_view bytes) {
  ScopedFd file(::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.get() < 0) return errno;
  int err = write_all(file.get(), bytes);
  if (err == 0 && ::fsync(file.get()) != 0) err = errno;
  if (file.reset() != 0 && err == 0) err = errno;
  if (err != 0) ::unlinkat(dir_fd, name.c_str(), 0);
  return err;
}

// Whether a failure says the file system lacks the operation rather than that it went wrong.
bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EPERM || err == EOPNOTSUPP; }

// Puts the temporary file's bytes at `to` in the folder unless something (a file, a folder, a link) is
// there already, which gives EEXIST. The temporary file is gone afterwards when this succeeds.
int move_no_replace(int dir_fd, const std::string& from, const std::string& to, std::string_view bytes,
                    const fs::path& folder) {
  int err = faults::injected_fault("rename-no-replace", folder / to);
  if (err == 0 && ::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) != 0) err = errno;
  if (!unsupported(err)) return err;
  // A file system without the flag: a hard link is never made over an existing name either.
  err = faults::injected_fault("link", folder / to);
  if (err == 0 && ::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0) err = errno;
  if (err == 0 || !unsupported(err)) {
    if (err == 0) ::unlinkat(dir_fd, from.c_str(), 0);
    return err;
  }
  // Nor links: the bytes are written afresh under the name, made exclusively.
  err = write_new_file_at(dir_fd, to, bytes);
  if (err == 0) ::unlinkat(dir_fd, from.c_str(), 0);
  return err;
}

}  // namespace

Result<std::size_t> write_under_free_name(const fs::path& folder, std::span<const std::string> names,
                                          std::string_view bytes) {
  const ScopedFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const int dir_fd = dir.get();
  if (dir_fd < 0) return system_failure(errno);
  const auto all_taken = [] { return fail("every name is taken", kAllNamesTakenCode); };
  auto taken = [&](const std::string& name) {
    struct stat st;
    return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  };
  std::size_t i = 0;
  while (i < names.size() && taken(names[i])) ++i;
  if (i == names.size()) return all_taken();

  const std::string temp = temp_name();
  if (int err = write_new_file_at(dir_fd, temp, bytes)) return system_failure(err);
  for (; i < names.size(); ++i) {
    const int err = move_no_replace(dir_fd, temp, names[i], bytes, folder);
    if (err == 0) return i;
    if (err != EEXIST) {
      ::unlinkat(dir_fd, temp.c_str(), 0);
      return system_failure(err);
    }
  }
  ::unlinkat(dir_fd, temp.c_str(), 0);
  return all_taken();
}

std::optional<fs::path> link_chain_end(fs::path path) {
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    fs::path next = fs::read_symlink(path, ec);
    if (ec) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

Result<void> replace_file(const fs::path& given, std::string_view bytes, fs::path* written,
                          const RegularFileRead* unchanged_since, const ReplaceOptions& options) {
  if (holds_nul(given.native())) return system_failure(EINVAL);
  const std::optional<fs::path> end =
      options.no_links ? std::optional<fs::path>(given) : link_chain_end(given);
  if (!end) return system_failure(ELOOP);
  const fs::path& target = *end;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return system_failure(EISDIR);
  if (int err = faults::injected_fault("resolved", target)) return system_failure(err);

  const ScopedFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const int dir_fd = dir.get();
  if (dir_fd < 0) return system_failure(errno);
  if (options.inside) {
    const fs::path opened = folder_of(dir_fd, folder);
    const auto [r, o] =
        std::mismatch(options.inside->begin(), options.inside->end(), opened.begin(), opened.end());
    if (r != options.inside->end()) return fail(kLeftItsFolder, kLeftItsFolderCode);
  }
  struct stat old {};
  bool existed = false;
  if (::fstatat(dir_fd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    existed = true;
    // A link put here since the chain was followed would be replaced rather than written through: refused
    // as opening it without following links is (ELOOP).
    const int refused = S_ISREG(old.st_mode)   ? 0
                        : S_ISDIR(old.st_mode) ? EISDIR
                        : S_ISLNK(old.st_mode) ? ELOOP
                                               : EINVAL;
    if (refused) return system_failure(refused);
  } else if (errno != ENOENT) {
    return system_failure(errno);
  }
  // The rename needs only the folder's permission: the file's own must be asked for, as a write in place
  // would.
  if (existed && ::faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
    return system_failure(errno);

  std::string temp;
  ScopedFd file;
  for (int attempt = 0; attempt < 16 && file.get() < 0; ++attempt) {
    temp = temp_name();
    file.reset(::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        options.mode.value_or(0666)));
    if (file.get() < 0 && errno != EEXIST) return system_failure(errno);
  }
  if (file.get() < 0) return system_failure(EEXIST);
  const int fd = file.get();

  auto discard_temp = [&] {
    file.reset();
    ::unlinkat(dir_fd, temp.c_str(), 0);
  };
  auto failed = [&](int err) {
    discard_temp();
    return system_failure(err);
  };
  if (options.mode) {
    if (::fchmod(fd, *options.mode) != 0) return failed(errno);
  } else if (existed) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) return failed(errno);
    // Only a privileged process may give a file away; others keep their own ownership.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
  }
  if (int err = faults::injected_fault("write", target)) {
    (void)write_all(fd, bytes.substr(0, bytes.size() / 2));
    return failed(err);
  }
  if (int err = write_all(fd, bytes)) return failed(err);
  if (::fsync(fd) != 0) return failed(errno);
  if (file.reset() != 0) return failed(errno);
  int renamed = faults::injected_fault("rename", target);
  if (renamed != 0 && !options.write_in_place_if_rename_fails) return failed(renamed);
  if (unchanged_since && !still_the_file_read(dir_fd, name, *unchanged_since)) {
    discard_temp();
    return fail(kChangedMeanwhile, kChangedMeanwhileCode);
  }
  if (renamed == 0 && ::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) renamed = errno;
  if (renamed != 0) {
    if (!options.write_in_place_if_rename_fails) return failed(renamed);
    discard_temp();
    if (int err = write_in_place(dir_fd, name, bytes, options.mode)) return system_failure(err);
  }
  if (written) *written = folder_of(dir_fd, folder) / name;
  return {};
}

// A half backup would block every later one from holding the real file: it goes.
bool create_new_file(const fs::path& path, std::string_view bytes) {
  if (holds_nul(path.native())) return false;
  ScopedFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (file.get() < 0) return false;
  const bool whole = write_all(file.get(), bytes) == 0 && ::fsync(file.get()) == 0 && file.reset() == 0;
  if (!whole) ::unlink(path.c_str());
  return whole;
}

bool is_read_only(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & S_IWUSR) == 0;
}

}  // namespace corvantis::os
