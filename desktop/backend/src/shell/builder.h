#pragma once
// Assembles an application: services in registration order, the command handler, managed state and
// the set-up hook. The order of registration is kept in a log that start-up tests read.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace corvantis::shell {

struct AssetAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;  // handed to the web view without another copy
};

// Serves one request of a page on the program's own origin: path with query, and the requesting origin.
using AssetServer = std::function<AssetAnswer(std::string_view path_and_query, std::string_view origin)>;

// Decides whether a page of the window may call the named command or platform operation; returns the
// refusal text. `local_page` is false for a page that is not one of the program's own.
using AccessCheck =
    std::function<Result<void>(std::string_view window_label, std::string_view command, bool local_page)>;

// Everything that is generated from the configuration: built once, on the start-up thread.
struct Context {
  Identity identity;
  std::vector<WindowConfig> windows;
  std::vector<std::uint8_t> default_icon_rgba;  // square, 8-bit RGBA
  int default_icon_size = 0;
  AssetServer assets;
  AccessCheck access;
  // The frame-src source expressions of the pages: the only places a sub-frame may load.
  std::vector<std::string> frame_sources;
};

class Builder {
 public:
  Builder& service(std::unique_ptr<Service> service);
  Builder& invoke_handler(CommandHandler handler);
  Builder& secret_calls(SecretCalls secret_calls);
  template <typename T>
  Builder& manage(std::shared_ptr<T> value) {
    state_->manage<T>(std::move(value));
    log_.push_back(std::string("state:") + T::kStateName);
    return *this;
  }
  Builder& setup(std::function<void(AppHandle&)> hook);

  const std::vector<std::string>& log() const { return log_; }

  // What a backend takes over when it builds the application.
  struct Parts {
    std::vector<std::unique_ptr<Service>> services;
    CommandHandler handler;
    SecretCalls secret_calls;
    std::shared_ptr<StateRegistry> state;
    std::function<void(AppHandle&)> setup;
    std::vector<std::string> log;
  };
  Parts take();

 private:
  std::vector<std::unique_ptr<Service>> services_;
  CommandHandler handler_;
  SecretCalls secret_calls_;
  std::shared_ptr<StateRegistry> state_ = std::make_shared<StateRegistry>();
  std::function<void(AppHandle&)> setup_;
  std::vector<std::string> log_;
};

class App {
 public:
  virtual ~App() = default;
  virtual AppHandle& handle() = 0;
  // Runs the event loop on the calling thread until the application exits; returns the exit code.
  virtual int run(std::function<void(AppHandle&, const RunEvent&)> on_run_event) = 0;
};

}  // namespace corvantis::shell
