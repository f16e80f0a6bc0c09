#include "shell/services/services.h"

#include "config/grants.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstring>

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
  explicit SingleInstance(SecondInstanceCallback cb) : NamedService("single-instance"), callback_(std::move(cb)) {}

 private:
  SecondInstanceCallback callback_;
};

class Process : public NamedService {
 public:
  Process() : NamedService("process") {}
  bool handle(AppHandle& app, const Invocation& inv, Responder& reply) override {
    if (inv.command == "shell:process.exit") {
      int code = inv.args.contains("code") && inv.args["code"].is_number_integer() ? inv.args["code"].get<int>() : 0;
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
std::unique_ptr<Service> updater_service() { return std::make_unique<NamedService>("updater"); }
std::unique_ptr<Service> opener_service(bool open_links) { return std::make_unique<Opener>(open_links); }
std::unique_ptr<Service> dialog_service() { return std::make_unique<NamedService>("dialog"); }
std::unique_ptr<Service> deep_link_service() { return std::make_unique<NamedService>("deep-link"); }

}  // namespace corvantis::shell
