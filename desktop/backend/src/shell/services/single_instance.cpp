#include "shell/services/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "shell/json.h"
#include "shell/services/base64.h"

namespace corvantis::shell {
namespace {

constexpr std::size_t kMaxHandOver = 1 << 20;  // far more than any command line
constexpr unsigned kReadTimeoutMs = 5000;
constexpr char kAck[] = "ok\n";

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool fill_address(const std::filesystem::path& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  std::string p = path.string();
  if (p.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return true;
}

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

// Waits until fd is ready for `events` or the deadline passes.
bool wait_fd(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Arguments and folders are bytes, not always UTF-8: each travels as Base64 so that the running instance
// sees exactly what this launch was given and judges it itself.
std::optional<std::string> decode_bytes(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return base64_decode(value.get_ref<const std::string&>());
}

}  // namespace

InstancePaths instance_paths(const std::filesystem::path& runtime_dir, const std::string& identifier) {
  return {runtime_dir / (identifier + "-si.lock"), runtime_dir / (identifier + "-si.sock")};
}

std::optional<std::string> private_folder_problem(const std::filesystem::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return errno_text(dir.c_str());
  if (!S_ISDIR(st.st_mode)) return dir.string() + " is not a folder";
  if (st.st_uid != geteuid()) return dir.string() + " belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return dir.string() + " is writable by other users";
  return std::nullopt;
}

struct InstanceServer::Connection {
  InstanceServer* server;
  int fd;
  unsigned read_watch = 0, timeout = 0;
  std::string data;
};

InstanceServer::~InstanceServer() {
  for (Connection* c : connections_) {
    if (c->read_watch) g_source_remove(c->read_watch);
    if (c->timeout) g_source_remove(c->timeout);
    close(c->fd);
    delete c;
  }
  if (watch_) g_source_remove(watch_);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(paths_.socket.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);  // releases the lock: the next launch may become the first
}

std::unique_ptr<InstanceServer> InstanceServer::claim(const InstancePaths& paths, std::string& error) {
  error.clear();
  int lock = open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return error = errno_text("cannot open the instance lock"), nullptr;
  if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    close(lock);
    if (e != EWOULDBLOCK) errno = e, error = errno_text("cannot take the instance lock");
    return nullptr;
  }
  std::unique_ptr<InstanceServer> server(new InstanceServer());
  server->paths_ = paths;
  server->lock_fd_ = lock;
  // Holding the lock makes any socket left here a stale one from an instance that ended abnormally.
  unlink(paths.socket.c_str());
  sockaddr_un addr;
  if (!fill_address(paths.socket, addr)) return error = "the instance socket path is too long", nullptr;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return error = errno_text("cannot make the instance socket"), nullptr;
  mode_t old = umask(0177);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  umask(old);
  if (bound != 0 || listen(fd, 16) != 0) {
    error = errno_text("cannot listen on the instance socket");
    close(fd);
    return nullptr;
  }
  server->listen_fd_ = fd;
  return server;
}

void InstanceServer::serve(Callback callback) {
  callback_ = std::move(callback);
  if (!watch_) watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, &InstanceServer::on_accept, this);
}

gboolean InstanceServer::on_accept(gint fd, GIOCondition, gpointer self) {
  auto* server = static_cast<InstanceServer*>(self);
  for (;;) {
    int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) break;
    // Only the same user may hand a launch over; anyone else is dropped without a word.
    if (!peer_is_same_user(c)) {
      close(c);
      continue;
    }
    auto* conn = new Connection{server, c, 0, 0, {}};
    server->connections_.push_back(conn);
    conn->read_watch =
        g_unix_fd_add(c, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_readable, conn);
    conn->timeout = g_timeout_add(
        kReadTimeoutMs,
        [](gpointer p) -> gboolean {
          auto* conn = static_cast<Connection*>(p);
          conn->timeout = 0;
          conn->server->finish(conn, false);
          return G_SOURCE_REMOVE;
        },
        conn);
  }
  return G_SOURCE_CONTINUE;
}

gboolean InstanceServer::on_readable(gint fd, GIOCondition, gpointer p) {
  auto* conn = static_cast<Connection*>(p);
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      conn->data.append(buf, static_cast<std::size_t>(n));
      if (conn->data.size() > kMaxHandOver) {
        conn->read_watch = 0;
        conn->server->finish(conn, false);
        return G_SOURCE_REMOVE;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    // End of the message (the sender shut its side down) or an error.
    conn->read_watch = 0;
    conn->server->finish(conn, n == 0);
    return G_SOURCE_REMOVE;
  }
}

void InstanceServer::finish(Connection* c, bool deliver) {
  connections_.erase(std::remove(connections_.begin(), connections_.end(), c), connections_.end());
  if (c->read_watch) g_source_remove(c->read_watch);
  if (c->timeout) g_source_remove(c->timeout);
  std::optional<HandOver> what;
  if (deliver) {
    Json msg = Json::parse(c->data, nullptr, false);
    if (msg.is_object() && msg.contains("args") && msg["args"].is_array() && msg.contains("cwd")) {
      HandOver h;
      auto cwd = decode_bytes(msg["cwd"]);
      bool ok = cwd.has_value();
      if (cwd) h.cwd = std::move(*cwd);
      for (auto& a : msg["args"]) {
        auto arg = decode_bytes(a);
        if (!arg) {
          ok = false;
          break;
        }
        h.args.push_back(std::move(*arg));
      }
      if (ok) what = std::move(h);
    }
  }
  if (what) {
    ssize_t ignored = send(c->fd, kAck, sizeof kAck - 1, MSG_NOSIGNAL);
    (void)ignored;
  }
  close(c->fd);
  delete c;
  if (what && callback_) callback_(std::move(*what));
}

std::optional<std::string> hand_over(const InstancePaths& paths, const HandOver& what,
                                     std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  sockaddr_un addr;
  if (!fill_address(paths.socket, addr)) return "the instance socket path is too long";
  Json args = Json::array();
  for (const auto& a : what.args) args.push_back(base64_encode(a));
  std::string text = Json{{"args", std::move(args)}, {"cwd", base64_encode(what.cwd)}}.dump();
  std::string last = "the running instance does not answer";
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno_text("cannot make a socket");
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      // The first instance holds the lock but may not listen yet.
      last = errno_text("cannot reach the running instance");
      close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Arguments can carry sign-in links: never give them to a socket of another user.
    if (!peer_is_same_user(fd)) {
      close(fd);
      return "the instance socket belongs to another user";
    }
    std::size_t sent = 0;
    while (sent < text.size()) {
      ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::string answer;
    char buf[16];
    while (answer.size() < 3 && wait_fd(fd, POLLIN, deadline)) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      answer.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    if (sent == text.size() && answer == kAck) return std::nullopt;
    return std::string("the running instance did not take the launch over");
  }
  return last;
}

HandOver own_launch() {
  HandOver h;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    h.args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  std::error_code ec;
  h.cwd = std::filesystem::current_path(ec).string();
  return h;
}

}  // namespace corvantis::shell
