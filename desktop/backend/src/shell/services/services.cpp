#include "shell/services/services.h"

#include "config/grants.h"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "os/known_folders.h"
#include "shell/services/deep_link.h"
#include "shell/services/single_instance.h"

namespace corvantis::shell {

const char* const kOpenerLinkScript = R"JS((function () {
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var el = e.target && e.target.closest ? e.target.closest("a") : null;
    if (!el || !el.href) return;
    if (!(el.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(el.href); } catch (_) { return; }
    if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvantis;
    if (h) h.postMessage(JSON.stringify({ cmd: "shell:opener.open_url", args: { url: el.href } })).catch(function () {});
  });
})();)JS";

namespace {

class NamedService : public Service {
 public:
  explicit NamedService(const char* name) : name_(name) {}
  std::string_view name() const override { return name_; }

 private:
  const char* name_;
};

class SingleInstance : public NamedService {
 public:
  explicit SingleInstance(SecondInstanceCallback cb)
      : NamedService("single-instance"), callback_(std::move(cb)) {}

  void setup(AppHandle& app) override {
    std::filesystem::path dir = os::xdg_runtime_dir();
    // The socket carries sign-in links: it lives only in a folder no other user can write to.
    if (auto problem = private_folder_problem(dir)) {
      std::fprintf(stderr, "single instance is off: %s\n", problem->c_str());
      return;
    }
    InstancePaths paths = instance_paths(dir, app.identity().identifier);
    std::string error;
    server_ = InstanceServer::claim(paths, error);
    if (server_) {
      server_->serve([this, &app](HandOver h) {
        if (callback_) callback_(app, std::move(h.args), std::move(h.cwd));
      });
      return;
    }
    if (!error.empty()) {
      std::fprintf(stderr, "single instance is off: %s\n", error.c_str());
      return;
    }
    // Another instance runs: it gets this launch, and this process ends before it opens any window.
    auto failed = hand_over(paths, own_launch());
    if (failed)
      std::fprintf(stderr, "could not hand this launch to the running instance: %s\n", failed->c_str());
    std::fflush(nullptr);
    _exit(failed ? 1 : 0);
  }

 private:
  SecondInstanceCallback callback_;
  std::unique_ptr<InstanceServer> server_;
};

class DeepLinkService : public NamedService {
 public:
  explicit DeepLinkService(std::optional<config::DeepLinkConfig> config)
      : NamedService("deep-link"), links_(std::make_shared<DeepLinks>(std::move(config))) {}

  void setup(AppHandle& app) override {
    app.state().manage<DeepLinks>(links_);
    // The first launch's own link is kept; no page may ask for it, so it never reaches one.
    links_->take(own_launch().args);
  }
  bool handle(AppHandle&, const Invocation& inv, Responder& reply) override {
    if (inv.command == "shell:deep-link.get_current") {
      auto current = links_->current();
      return reply.resolve(current ? Json(*current) : Json()), true;
    }
    if (inv.command.rfind("shell:deep-link.", 0) == 0)
      return reply.reject("the link scheme is registered by the installer, not by the running program"), true;
    return false;
  }

 private:
  std::shared_ptr<DeepLinks> links_;
};

// Offered releases and verified downloads, shared with the threads that fetch them.
struct UpdaterState {
  explicit UpdaterState(UpdaterOptions o) : updater(std::move(o)) {}
  Updater updater;
  std::mutex mutex;
  std::uint64_t next_id = 1;
  std::map<std::uint64_t, Release> offered;
  std::map<std::uint64_t, std::string> downloaded;
};

class UpdaterService : public NamedService {
 public:
  explicit UpdaterService(std::optional<UpdaterOptions> options)
      : NamedService("updater"), options_(std::move(options)) {}

  void setup(AppHandle& app) override {
    UpdaterOptions o;
    if (options_) {
      o = std::move(*options_);
    } else {
      o.config = config::update_config();
      o.targets = default_update_targets();
      o.http = curl_http_client();
      o.installer = system_installer();
      o.download_root = std::filesystem::temp_directory_path();
    }
    if (o.current_version.empty()) o.current_version = app.identity().version;
    state_ = std::make_shared<UpdaterState>(std::move(o));
  }

  bool handle_async(AppHandle& app, const Invocation& inv, const std::shared_ptr<Responder>& reply) override {
    const std::string& op = inv.command;
    bool check = op == "shell:updater.check", download = op == "shell:updater.download",
         install = op == "shell:updater.install", both = op == "shell:updater.download_and_install";
    if (!check && !download && !install && !both) return false;
    if (!state_) return reply->reject("the update service is not set up"), true;
    Headers headers;
    if (auto bad = read_headers(inv.args, headers)) return reply->reject(*bad), true;
    auto state = state_;
    if (check) {
      std::thread([state, headers, reply] {
        auto result = state->updater.check(headers);
        if (auto* error = std::get_if<std::string>(&result)) return reply->reject(*error);
        auto& release = std::get<std::optional<Release>>(result);
        if (!release) return reply->resolve(nullptr);
        std::uint64_t id;
        {
          std::lock_guard lock(state->mutex);
          id = state->next_id++;
          state->offered[id] = *release;
        }
        reply->resolve(Json{{"id", id},
                            {"version", release->version},
                            {"current_version", state->updater.options().current_version},
                            {"notes", release->notes},
                            {"pub_date", release->pub_date}});
      }).detach();
      return true;
    }
    if (!inv.args.contains("id") || !inv.args["id"].is_number_integer() ||
        inv.args["id"].get<std::int64_t>() < 0)
      return reply->reject("missing the id of the update"), true;
    std::uint64_t id = inv.args["id"].get<std::uint64_t>();
    Release release;
    {
      std::lock_guard lock(state->mutex);
      auto it = state->offered.find(id);
      if (it == state->offered.end()) return reply->reject("no such update; check for updates first"), true;
      release = it->second;
    }
    AppHandle* handle = &app;
    std::thread([state, headers, reply, release, id, download, install, both, handle] {
      std::string bytes;
      if (download || both) {
        auto got = state->updater.download(release, headers);
        if (!got.bytes) return reply->reject(got.error);
        bytes = std::move(*got.bytes);
        if (download) {
          std::lock_guard lock(state->mutex);
          state->downloaded[id] = std::move(bytes);
          return reply->resolve(nullptr);
        }
      } else {
        std::lock_guard lock(state->mutex);
        auto it = state->downloaded.find(id);
        if (it == state->downloaded.end()) return reply->reject("the update has not been downloaded");
        bytes = it->second;
      }
      if (auto failed = state->updater.install(release, bytes)) return reply->reject(*failed);
      reply->resolve(nullptr);
      // The installer replaces the program: it has to be gone by then.
      handle->post([handle] { handle->exit(0); });
    }).detach();
    return true;
  }

 private:
  // Request headers the page adds: text names and values, without line breaks that would forge others.
  static std::optional<std::string> read_headers(const Json& args, Headers& out) {
    if (!args.contains("headers") || args["headers"].is_null()) return std::nullopt;
    if (!args["headers"].is_object()) return std::string("headers must be an object of texts");
    for (auto& [name, value] : args["headers"].items()) {
      if (!value.is_string()) return "the header " + name + " must be a text";
      std::string v = value.get<std::string>();
      if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
          v.find_first_of("\r\n") != std::string::npos)
        return "the header " + name + " is not a valid header";
      out.emplace_back(name, v);
    }
    return std::nullopt;
  }

  std::optional<UpdaterOptions> options_;
  std::shared_ptr<UpdaterState> state_;
};

class Process : public NamedService {
 public:
  Process() : NamedService("process") {}
  bool handle(AppHandle& app, const Invocation& inv, Responder& reply) override {
    if (inv.command == "shell:process.exit") {
      int code =
          inv.args.contains("code") && inv.args["code"].is_number_integer() ? inv.args["code"].get<int>() : 0;
      reply.resolve(nullptr);
      app.exit(code);
      return true;
    }
    if (inv.command == "shell:process.restart") {
      reply.resolve(nullptr);
      app.request_restart();
      app.exit(0);
      return true;
    }
    return false;
  }
};

class Opener : public NamedService {
 public:
  explicit Opener(bool open_links) : NamedService("opener"), open_links_(open_links) {}
  std::string page_script() const override { return open_links_ ? kOpenerLinkScript : ""; }
  bool handle(AppHandle&, const Invocation& inv, Responder& reply) override {
    if (inv.command != "shell:opener.open_url") return false;
    if (!inv.args.contains("url") || !inv.args["url"].is_string()) return reply.reject("missing url"), true;
    std::string url = inv.args["url"].get<std::string>();
    if (!config::url_allowed_to_open(url)) return reply.reject("Not allowed to open url " + url), true;
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      std::string message = error ? error->message : "cannot open the link";
      g_clear_error(&error);
      return reply.reject(message), true;
    }
    return reply.resolve(nullptr), true;
  }

 private:
  bool open_links_;
};

}  // namespace

std::unique_ptr<Service> single_instance_service(SecondInstanceCallback cb) {
  return std::make_unique<SingleInstance>(std::move(cb));
}
std::unique_ptr<Service> process_service() { return std::make_unique<Process>(); }
std::unique_ptr<Service> updater_service() { return std::make_unique<UpdaterService>(std::nullopt); }
std::unique_ptr<Service> updater_service(UpdaterOptions options) {
  return std::make_unique<UpdaterService>(std::move(options));
}
std::unique_ptr<Service> opener_service(bool open_links) { return std::make_unique<Opener>(open_links); }
std::unique_ptr<Service> dialog_service() { return std::make_unique<NamedService>("dialog"); }
std::unique_ptr<Service> deep_link_service() { return deep_link_service(config::deep_link_config()); }
std::unique_ptr<Service> deep_link_service(std::optional<config::DeepLinkConfig> config) {
  return std::make_unique<DeepLinkService>(std::move(config));
}

}  // namespace corvantis::shell
