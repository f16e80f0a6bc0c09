// Windows form of the loopback TCP part of os/sockets that the program's own requests use, on Winsock. An Fd
// holds a socket here (socket numbers are small handle values); the same-machine sockets and the lock file
// serve the Linux single instance only, which Windows does with a named mutex and a message window, so they
// have no form here.
#include "os/sockets.h"

#include <winsock2.h>
// (after winsock2, which must come before the base header)
#include <windows.h>

#include <algorithm>

#include "os/error_text.h"

namespace corvantis::os {
namespace {

// Winsock is started once for the whole program and never stopped: sockets live until the program ends.
bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

Failure socket_failure() { return system_failure(WSAGetLastError()); }

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// A socket the children we start cannot inherit.
Fd new_socket() {
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  return s == INVALID_SOCKET ? Fd() : Fd(static_cast<int>(s));
}

SOCKET as_socket(int fd) { return static_cast<SOCKET>(fd); }

}  // namespace

void Fd::reset() {
  if (fd_ >= 0) closesocket(as_socket(fd_));
  fd_ = -1;
}

Result<Fd> connect_loopback(int port, std::chrono::milliseconds io_timeout) {
  if (!winsock_ready()) return socket_failure();
  Fd fd = new_socket();
  if (!fd.valid()) return socket_failure();
  sockaddr_in addr = loopback(port);
  if (connect(as_socket(fd.get()), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return socket_failure();
  DWORD ms = static_cast<DWORD>(std::max<long long>(1, io_timeout.count()));
  setsockopt(as_socket(fd.get()), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  setsockopt(as_socket(fd.get()), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  return fd;
}

Result<int> free_loopback_port() {
  if (!winsock_ready()) return socket_failure();
  Fd fd = new_socket();
  if (!fd.valid()) return socket_failure();
  sockaddr_in addr = loopback(0);
  int len = sizeof addr;
  if (bind(as_socket(fd.get()), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(as_socket(fd.get()), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return socket_failure();
  return static_cast<int>(ntohs(addr.sin_port));
}

Result<void> send_all(int fd, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 1u << 30));
    int n = send(as_socket(fd), bytes.data() + sent, chunk, 0);
    if (n == SOCKET_ERROR) return socket_failure();
    if (n == 0) return fail("failed to write whole buffer", kOsError);
    sent += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace corvantis::os
