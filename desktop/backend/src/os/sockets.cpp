/*
 * Wraps the system's socket, lock and folder calls so that a descriptor is owned by an Fd from the
 * moment it is opened. An early return therefore closes it, and success moves it out to the
 * caller. The transfer functions borrow a plain descriptor instead and never close it. System
 * errors are turned into failures at the call that set errno, before another call can change it.
 */
#include "os/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/error_text.h"

namespace corvantis::os {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// The size test leaves room for the closing NUL: with Linux's 108-byte sun_path, a path of 107
// bytes fits and one of 108 is refused rather than cut short.
bool fill_address(const std::filesystem::path& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  const std::string& p = path.native();
  if (p.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return true;
}

}  // namespace

void Fd::reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

Result<Fd> connect_loopback(int port, std::chrono::milliseconds io_timeout) {
  Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return system_failure(errno);
  sockaddr_in addr = loopback(port);
  int rc;
  do {
    rc = connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return system_failure(errno);
  auto ms = io_timeout.count();
  // Splits the time into whole seconds and microseconds: 1500 ms gives 1 s and 500000 us. The
  // system reads zero as no time limit at all.
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return fd;
}

Result<int> free_loopback_port() {
  Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return system_failure(errno);
  // Port 0 lets the system choose; getsockname then reads the choice back. Returning closes the
  // socket, so nothing reserves the port for the caller.
  sockaddr_in addr = loopback(0);
  socklen_t len = sizeof addr;
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return system_failure(errno);
  return static_cast<int>(ntohs(addr.sin_port));
}

Result<void> send_all(int fd, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_failure(errno);
    if (n == 0) return fail("failed to write whole buffer", kOsError);
    // A send may take only part of the buffer, so the next round starts after the bytes already
    // accepted.
    sent += static_cast<std::size_t>(n);
  }
  return {};
}

Result<std::string> receive_to_end(int fd) {
  std::string raw;
  char buffer[16384];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A receive timeout set on the socket also ends here, as a failure that drops what was
    // collected so far.
    if (n < 0) return system_failure(errno);
    if (n == 0) return raw;
    raw.append(buffer, static_cast<std::size_t>(n));
  }
}

Result<std::size_t> read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return fail(error_text(errno), kAgain);
    if (errno != EINTR) return system_failure(errno);
  }
}

// The time left is recomputed each round, so interrupted polls don't extend the wait. Less than 1
// ms left counts as passed. A hang-up or socket error also gives true, and the following read
// reports it.
bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

Result<Fd> listen_local(const std::filesystem::path& path, int backlog) {
  sockaddr_un addr;
  if (!fill_address(path, addr)) return fail(path.string(), kPathTooLong);
  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return system_failure(errno);
  // bind creates the socket file with 0777 less the umask, here 0600, so the file never exists
  // with wider permissions. The mask belongs to the whole process and is put back at once.
  mode_t old = umask(0177);
  int bound = bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int e = errno;
  umask(old);
  if (bound != 0) return system_failure(e);
  if (listen(fd.get(), backlog) != 0) return system_failure(errno);
  return fd;
}

Result<Fd> connect_local(const std::filesystem::path& path) {
  sockaddr_un addr;
  if (!fill_address(path, addr)) return fail(path.string(), kPathTooLong);
  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return system_failure(errno);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return system_failure(errno);
  return fd;
}

Fd accept_local(int listener) {
  // Linux doesn't pass the listener's flags on to accepted sockets, so both are asked for again.
  return Fd(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
}

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

void shut_sending(int fd) { shutdown(fd, SHUT_WR); }

Result<Fd> lock_file(const std::filesystem::path& path) {
  Fd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return system_failure(errno);
  // The lock belongs to this open file and goes when its descriptor closes; the file itself stays.
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return fail(error_text(errno), errno == EWOULDBLOCK ? kBusy : kLockFailed);
  }
  return fd;
}

Result<void> check_private_folder(const std::filesystem::path& dir) {
  struct stat st {};
  // lstat looks at the name itself, so a link to a folder is refused as not_folder.
  if (lstat(dir.c_str(), &st) != 0) return fail(dir.string() + ": " + error_text(errno), kOsError);
  if (!S_ISDIR(st.st_mode)) return fail(dir.string() + " is not a folder", "not_folder");
  if (st.st_uid != geteuid()) return fail(dir.string() + " belongs to another user", "not_own");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return fail(dir.string() + " is writable by other users", "shared");
  return {};
}

}  // namespace corvantis::os
