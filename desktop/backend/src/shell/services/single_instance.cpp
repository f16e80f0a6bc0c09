#include "shell/services/single_instance.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "shell/json.h"
#include "base/base64.h"

namespace corvantis::shell {
namespace {

constexpr std::size_t kMaxHandOver = 1 << 20;  // far more than any command line
constexpr unsigned kReadTimeoutMs = 5000;
constexpr char kAck[] = "ok\n";
constexpr const char* kNoAnswer = "no_answer";

std::string failure_text(const char* what, const Error& e) { return std::string(what) + ": " + e.text; }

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

struct InstanceServer::Connection {
  InstanceServer* server;
  os::Fd fd;
  unsigned read_watch = 0, timeout = 0;
  std::string data;
};

InstanceServer::~InstanceServer() {
  for (Connection* c : connections_) {
    if (c->read_watch) g_source_remove(c->read_watch);
    if (c->timeout) g_source_remove(c->timeout);
    delete c;
  }
  if (watch_) g_source_remove(watch_);
  if (listener_.valid()) {
    listener_.reset();
    std::error_code ignored;
    std::filesystem::remove(paths_.socket, ignored);
  }
  lock_.reset();  // releases the lock: the next launch may become the first
}

Result<std::unique_ptr<InstanceServer>> InstanceServer::claim(const InstancePaths& paths) {
  Result<os::Fd> lock = os::lock_file(paths.lock);
  if (!lock) {
    if (lock.error().code == os::kBusy) return std::unique_ptr<InstanceServer>();
    const char* what = lock.error().code == os::kLockFailed ? "cannot take the instance lock"
                                                            : "cannot open the instance lock";
    return fail(failure_text(what, lock.error()));
  }
  std::unique_ptr<InstanceServer> server(new InstanceServer());
  server->paths_ = paths;
  server->lock_ = std::move(*lock);
  // Holding the lock makes any socket left here a stale one from an instance that ended abnormally.
  std::error_code ignored;
  std::filesystem::remove(paths.socket, ignored);
  Result<os::Fd> listener = os::listen_local(paths.socket, 16);
  if (!listener) {
    if (listener.error().code == os::kPathTooLong) return fail("the instance socket path is too long");
    return fail(failure_text("cannot listen on the instance socket", listener.error()));
  }
  server->listener_ = std::move(*listener);
  return server;
}

void InstanceServer::serve(Callback callback) {
  callback_ = std::move(callback);
  if (!watch_) watch_ = g_unix_fd_add(listener_.get(), G_IO_IN, &InstanceServer::on_accept, this);
}

gboolean InstanceServer::on_accept(gint fd, GIOCondition, gpointer self) {
  auto* server = static_cast<InstanceServer*>(self);
  for (;;) {
    os::Fd c = os::accept_local(fd);
    if (!c.valid()) break;
    // Only the same user may hand a launch over; anyone else is dropped without a word.
    if (!os::peer_is_same_user(c.get())) continue;
    int raw = c.get();
    auto* conn = new Connection{server, std::move(c), 0, 0, {}};
    server->connections_.push_back(conn);
    conn->read_watch =
        g_unix_fd_add(raw, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_readable, conn);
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
    Result<std::size_t> n = os::read_some(fd, buf, sizeof buf);
    if (n && *n > 0) {
      conn->data.append(buf, *n);
      if (conn->data.size() > kMaxHandOver) {
        conn->read_watch = 0;
        conn->server->finish(conn, false);
        return G_SOURCE_REMOVE;
      }
      continue;
    }
    if (!n && n.error().code == os::kAgain) return G_SOURCE_CONTINUE;
    // End of the message (the sender shut its side down) or an error.
    conn->read_watch = 0;
    conn->server->finish(conn, n.has_value());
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
  if (what) (void)os::send_all(c->fd.get(), std::string_view(kAck, sizeof kAck - 1));
  delete c;
  if (what && callback_) callback_(std::move(*what));
}

Result<void> hand_over(const InstancePaths& paths, const HandOver& what, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  Json args = Json::array();
  for (const auto& a : what.args) args.push_back(base64_encode(a));
  std::string text = Json{{"args", std::move(args)}, {"cwd", base64_encode(what.cwd)}}.dump();
  Failure last = fail("the running instance does not answer", kNoAnswer);
  while (std::chrono::steady_clock::now() < deadline) {
    Result<os::Fd> fd = os::connect_local(paths.socket);
    if (!fd && fd.error().code == os::kPathTooLong) return fail("the instance socket path is too long");
    if (!fd) {
      // The first instance holds the lock but may not listen yet.
      last = fail(failure_text("cannot reach the running instance", fd.error()), kNoAnswer);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Arguments can carry sign-in links: never give them to a socket of another user.
    if (!os::peer_is_same_user(fd->get()))
      return fail("the instance socket belongs to another user", "other_user");
    bool sent = os::send_all(fd->get(), text).has_value();
    os::shut_sending(fd->get());
    std::string answer;
    char buf[16];
    while (answer.size() < 3 && os::wait_readable(fd->get(), deadline)) {
      Result<std::size_t> n = os::read_some(fd->get(), buf, sizeof buf);
      if (!n || *n == 0) break;
      answer.append(buf, *n);
    }
    if (sent && answer == kAck) return {};
    return fail("the running instance did not take the launch over", kNoAnswer);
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
