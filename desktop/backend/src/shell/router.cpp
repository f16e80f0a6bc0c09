#include "shell/router.h"

#include "os/credential_store.h"

namespace corvantis::shell {
namespace {

WindowConfig window_config_from_json(const std::string& label, const Json& o) {
  WindowConfig c;
  c.label = label;
  auto str = [&](const char* k, std::string& v) {
    if (o.contains(k) && o[k].is_string()) v = o[k].get<std::string>();
  };
  auto num = [&](const char* k, int& v) {
    if (o.contains(k) && o[k].is_number()) v = o[k].get<int>();
  };
  auto opt = [&](const char* k, std::optional<int>& v) {
    if (o.contains(k) && o[k].is_number()) v = o[k].get<int>();
  };
  auto flag = [&](const char* k, bool& v) {
    if (o.contains(k) && o[k].is_boolean()) v = o[k].get<bool>();
  };
  str("url", c.url);
  str("title", c.title);
  num("width", c.width);
  num("height", c.height);
  opt("x", c.x);
  opt("y", c.y);
  opt("minWidth", c.min_width);
  opt("minHeight", c.min_height);
  flag("center", c.center);
  flag("resizable", c.resizable);
  flag("maximizable", c.maximizable);
  flag("minimizable", c.minimizable);
  flag("decorations", c.decorations);
  flag("transparent", c.transparent);
  flag("shadow", c.shadow);
  flag("alwaysOnTop", c.always_on_top);
  flag("skipTaskbar", c.skip_taskbar);
  flag("visible", c.visible);
  flag("focus", c.focus);
  return c;
}

// The platform operations that the shell itself answers. Returns false for names it does not know.
bool shell_operation(AppHandle& app, const Invocation& inv, Responder& reply) {
  const std::string& op = inv.command;
  const Json& a = inv.args;
  auto target_label = [&]() -> std::string {
    return a.contains("label") && a["label"].is_string() ? a["label"].get<std::string>() : inv.window_label;
  };
  if (op == "shell:window.label") return reply.resolve(inv.window_label), true;
  if (op == "shell:app.name") return reply.resolve(app.identity().product_name), true;
  if (op == "shell:app.version") return reply.resolve(app.identity().version), true;
  if (op == "shell:app.identifier") return reply.resolve(app.identity().identifier), true;
  if (op == "shell:window.list") return reply.resolve(app.window_labels()), true;
  if (op == "shell:webview.list") {
    // Each window holds exactly one web view, under the window's label.
    Json views = Json::array();
    for (const auto& label : app.window_labels())
      views.push_back(Json{{"label", label}, {"windowLabel", label}});
    return reply.resolve(views), true;
  }
  if (op == "shell:event.emit") {
    if (!a.contains("event") || !a["event"].is_string()) return reply.reject("missing event name"), true;
    // Names under "shell:" belong to the shell's own notices; a page cannot forge them.
    if (a["event"].get<std::string>().rfind("shell:", 0) == 0)
      return reply.reject("reserved event name"), true;
    Json payload = a.contains("payload") ? a["payload"] : Json();
    std::string event = a["event"].get<std::string>();
    if (a.contains("target") && a["target"].is_string()) {
      if (Window* w = app.get_window(a["target"].get<std::string>()))
        w->emit(event, payload, inv.window_label);
    } else {
      app.emit_all(event, payload, inv.window_label);
    }
    return reply.resolve(nullptr), true;
  }
  if (op == "shell:window.create") {
    std::string label = a.contains("label") && a["label"].is_string() ? a["label"].get<std::string>() : "";
    if (label.empty()) return reply.reject("a window needs a label"), true;
    if (app.get_window(label)) return reply.reject("a window labelled " + label + " already exists"), true;
    app.create_window(window_config_from_json(label, a.value("options", Json::object())));
    return reply.resolve(nullptr), true;
  }
  static const std::pair<const char*, void (Window::*)()> window_ops[] = {
      {"shell:window.show", &Window::show},
      {"shell:window.hide", &Window::hide},
      {"shell:window.focus", &Window::focus},
      {"shell:window.close", &Window::close},
      {"shell:window.unminimize", &Window::unminimize},
  };
  auto number = [&](const char* k) { return a.contains(k) && a[k].is_number() ? a[k].get<int>() : 0; };
  if (op == "shell:window.isMinimized") {
    Window* w = app.get_window(target_label());
    return reply.resolve(w && w->is_minimized()), true;
  }
  if (op == "shell:window.setPosition") {
    if (Window* w = app.get_window(target_label())) w->set_position(number("x"), number("y"));
    return reply.resolve(nullptr), true;
  }
  if (op == "shell:window.setSize") {
    if (Window* w = app.get_window(target_label())) w->set_size(number("width"), number("height"));
    return reply.resolve(nullptr), true;
  }
  if (op == "shell:window.startDragging") {
    if (Window* w = app.get_window(target_label())) w->start_dragging();
    return reply.resolve(nullptr), true;
  }
  for (auto& [name, fn] : window_ops) {
    if (op != name) continue;
    // Window operations are fire-and-forget: a missing window is not an error the page can act on.
    if (Window* w = app.get_window(target_label())) (w->*fn)();
    return reply.resolve(nullptr), true;
  }
  if (op.rfind("shell:window.", 0) == 0 || op.rfind("shell:webview.", 0) == 0) {
    Window* w = app.get_window(target_label());
    if (w && w->platform_operation(op, a, reply)) return true;
    if (!w) return reply.reject("there is no window labelled " + target_label()), true;
  }
  return false;
}

}  // namespace

Result<void> parse_call(std::string_view text, Invocation& out) {
  Json msg = Json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return fail("malformed call", kMalformedCallCode);
  if (!msg.contains("cmd") || !msg["cmd"].is_string())
    return fail("malformed call: no command name", kMalformedCallCode);
  out.command = msg["cmd"].get<std::string>();
  // Arguments of any JSON kind travel on: the access check comes first, and a reader finds no key in
  // anything but an object.
  // Moved, not copied: a secret among the arguments then has one copy, which its command wipes.
  out.args = msg.contains("args") ? std::move(msg["args"]) : Json::object();
  if (out.args.is_null()) out.args = Json::object();
  return {};
}

Result<void> parse_call(std::string& text, Invocation& out, const SecretCalls& secret_calls) {
  Result<void> parsed = parse_call(std::string_view(text), out);
  if (parsed && secret_calls && secret_calls(out.command)) {
    out.carries_secret = true;
    os::wipe_secret(text);
  }
  return parsed;
}

std::string url_origin(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, host_end));
}

void route_call(AppHandle& app, const Context& context, const Builder::Parts& parts, Invocation inv,
                std::shared_ptr<Responder> reply) {
  if (context.access) {
    if (auto allowed = context.access(inv.window_label, inv.command, inv.local_page); !allowed)
      return reply->reject(allowed.error().text);
  } else if (!inv.local_page) {
    return reply->reject("Command " + inv.command + " not allowed by ACL");
  }
  if (inv.command.rfind("shell:", 0) == 0) {
    // Platform operations read their arguments by key: anything but an object holds none.
    if (!inv.args.is_object()) inv.args = Json::object();
    if (shell_operation(app, inv, *reply)) return;
    for (auto& service : parts.services)
      if (service->handle_async(app, inv, reply)) return;
    return reply->reject("unknown platform operation " + inv.command);
  }
  std::string name = inv.command;
  if (!parts.handler || !parts.handler(app, std::move(inv), reply))
    reply->reject("Command " + name + " not found");
}

}  // namespace corvantis::shell
