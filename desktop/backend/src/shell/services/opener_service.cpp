#include "config/grants.h"
#include "os/opener.h"
#include "shell/services/named_service.h"
#include "shell/services/services.h"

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

class Opener : public NamedService {
 public:
  explicit Opener(bool open_links) : NamedService("opener"), open_links_(open_links) {}
  std::string page_script() const override { return open_links_ ? kOpenerLinkScript : ""; }
  bool handle(AppHandle&, const Invocation& inv, Responder& reply) override {
    if (inv.command != "shell:opener.open_url") return false;
    if (!inv.args.contains("url") || !inv.args["url"].is_string()) return reply.reject("missing url"), true;
    std::string url = inv.args["url"].get<std::string>();
    if (!config::url_allowed_to_open(url)) return reply.reject("Not allowed to open url " + url), true;
    // Through the process's opener, as the agent's commands do, so tests can record instead of opening.
    const std::string error = os::current_opener()->open_url(url);
    if (!error.empty()) return reply.reject(error), true;
    return reply.resolve(nullptr), true;
  }

 private:
  bool open_links_;
};

}  // namespace

std::unique_ptr<Service> opener_service(bool open_links) { return std::make_unique<Opener>(open_links); }

}  // namespace corvantis::shell
