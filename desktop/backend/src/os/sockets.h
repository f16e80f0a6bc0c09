#pragma once
// Loopback TCP and same-machine (Unix) sockets, as the program's own local peers use them. Failures carry
// the system's text ("<message> (os error N)") with the code "os"; callers add what they were doing.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvantis::os {

// A descriptor owned alone: closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// A connection to 127.0.0.1:port whose sends and receives each give up after `io_timeout`.
Result<Fd> connect_loopback(int port, std::chrono::milliseconds io_timeout);
// A port on 127.0.0.1 that was free a moment ago (bound and released again).
Result<int> free_loopback_port();

// Sends all of `bytes` (never raising SIGPIPE); fails with the system's text, or "failed to write whole
// buffer" when the peer takes nothing.
Result<void> send_all(int fd, std::string_view bytes);
// Everything the peer sends until it closes its side.
Result<std::string> receive_to_end(int fd);

// Bytes read now: the count, 0 at the end of the stream; fails with the code "again" when nothing is
// waiting on a non-blocking descriptor.
inline constexpr const char* kAgain = "again";
Result<std::size_t> read_some(int fd, char* buffer, std::size_t size);
// Waits until `fd` can be read or the deadline passes; false at the deadline.
bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline);

// A non-blocking listening socket at `path`, readable and writable by this user only.
Result<Fd> listen_local(const std::filesystem::path& path, int backlog);
// A connection to the listening socket at `path`.
Result<Fd> connect_local(const std::filesystem::path& path);
// The next waiting connection of a non-blocking listener (non-blocking itself), or an invalid Fd.
Fd accept_local(int listener);
// True when the process at the other end runs as this process's user.
bool peer_is_same_user(int fd);
// Ends this side's sending: the peer reads the end of the stream.
void shut_sending(int fd);
// The code of a socket path longer than the system takes.
inline constexpr const char* kPathTooLong = "path_too_long";

// Fails with "busy" when another process holds the lock of `path`, else holds it while the Fd lives. The
// file is made (this user only) when missing; a link in its place is refused ("os"); a lock the system
// refuses otherwise fails with "lock_failed".
inline constexpr const char* kBusy = "busy";
inline constexpr const char* kLockFailed = "lock_failed";
Result<Fd> lock_file(const std::filesystem::path& path);

// Fails unless `dir` is a folder of this user that no one else may write to; the texts say which.
Result<void> check_private_folder(const std::filesystem::path& dir);

}  // namespace corvantis::os
