#include "shell/operations.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "os/graphics.h"
#include "shell/services/service_operations.h"

namespace corvantis::shell {
namespace {

using config::kAnyOwnPage;
using config::kBothWindows;
using config::kMainWindow;
using config::kNoWindow;

// An integer argument as the page sends it (whole pixels): none, or a value that is not a number, reads as
// 0; a fraction or a number out of an int's range reads as nothing, never as a value converted out of range.
std::optional<int> whole_number(const Json& a, const char* k) {
  if (!a.contains(k) || !a[k].is_number()) return 0;
  const Json& v = a[k];
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      return std::nullopt;
    return static_cast<int>(v.get<std::uint64_t>());
  }
  if (!v.is_number_integer()) return std::nullopt;
  std::int64_t n = v.get<std::int64_t>();
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(n);
}

// The operation's own part of its name: "set_resizable" of "shell:window.set_resizable".
std::string short_name(const OperationCall& c) { return c.inv.command.substr(c.inv.command.find('.') + 1); }

WindowConfig window_config_from_json(const std::string& label, const Json& o) {
  WindowConfig c;
  c.label = label;
  auto str = [&](const char* k, std::string& v) {
    if (o.contains(k) && o[k].is_string()) v = o[k].get<std::string>();
  };
  // A window option out of range is left at its default, as an option of another type is.
  auto num = [&](const char* k, int& v) {
    if (!o.contains(k) || !o[k].is_number()) return;
    if (auto n = whole_number(o, k)) v = *n;
  };
  auto opt = [&](const char* k, std::optional<int>& v) {
    if (!o.contains(k) || !o[k].is_number()) return;
    if (auto n = whole_number(o, k)) v = *n;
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

void window_label(const OperationCall& c) { c.reply->resolve(c.inv.window_label); }
void app_name(const OperationCall& c) { c.reply->resolve(c.app.identity().product_name); }
void app_version(const OperationCall& c) { c.reply->resolve(c.app.identity().version); }
void app_identifier(const OperationCall& c) { c.reply->resolve(c.app.identity().identifier); }
void window_list(const OperationCall& c) { c.reply->resolve(c.app.window_labels()); }
void webview_draws_in_software(const OperationCall& c) {
  // The first answer comes from another thread; a responder answers the page on its own thread.
  os::ask_draws_in_software([reply = c.reply](bool software) { reply->resolve(software); });
}

void webview_list(const OperationCall& c) {
  // Each window holds exactly one web view, under the window's label.
  Json views = Json::array();
  for (const auto& label : c.app.window_labels())
    views.push_back(Json{{"label", label}, {"windowLabel", label}});
  c.reply->resolve(views);
}

void event_emit(const OperationCall& c) {
  const Json& a = c.inv.args;
  if (!a.contains("event") || !a["event"].is_string()) return c.reply->reject("missing event name");
  // Names under "shell:" belong to the shell's own notices; a page cannot forge them.
  if (a["event"].get<std::string>().rfind("shell:", 0) == 0) return c.reply->reject("reserved event name");
  Json payload = a.contains("payload") ? a["payload"] : Json();
  std::string event = a["event"].get<std::string>();
  std::optional<std::string_view> target;
  if (a.contains("target") && a["target"].is_string()) target = a["target"].get_ref<const std::string&>();
  if (!config::may_emit(c.inv.window_label, event, target))
    return c.reply->reject("the window " + c.inv.window_label + " may not send " + event);
  if (a.contains("target") && a["target"].is_string()) {
    if (Window* w = c.app.get_window(a["target"].get<std::string>()))
      w->emit(event, payload, c.inv.window_label);
  } else {
    c.app.emit_all(event, payload, c.inv.window_label);
  }
  c.reply->resolve(nullptr);
}

void window_create(const OperationCall& c) {
  const Json& a = c.inv.args;
  std::string label = a.contains("label") && a["label"].is_string() ? a["label"].get<std::string>() : "";
  if (label.empty()) return c.reply->reject("a window needs a label");
  if (c.app.get_window(label)) return c.reply->reject("a window labelled " + label + " already exists");
  c.app.create_window(window_config_from_json(label, a.value("options", Json::object())));
  c.reply->resolve(nullptr);
}

// Window operations are fire-and-forget: a missing window is not an error the page can act on.
template <void (Window::*fn)()>
void window_call(const OperationCall& c) {
  if (Window* w = c.app.get_window(c.target_label())) (w->*fn)();
  c.reply->resolve(nullptr);
}

void window_is_minimized(const OperationCall& c) {
  Window* w = c.app.get_window(c.target_label());
  c.reply->resolve(w && w->is_minimized());
}

// setPosition and setSize: two whole numbers, or the call is refused before any window moves.
template <void (Window::*fn)(int, int)>
void window_set_pair(const OperationCall& c, const char* first, const char* second) {
  auto a = whole_number(c.inv.args, first), b = whole_number(c.inv.args, second);
  if (!a || !b) return c.reply->reject(short_name(c) + " needs whole numbers " + first + " and " + second);
  if (Window* w = c.app.get_window(c.target_label())) (w->*fn)(*a, *b);
  c.reply->resolve(nullptr);
}
void window_set_position(const OperationCall& c) { window_set_pair<&Window::set_position>(c, "x", "y"); }
void window_set_size(const OperationCall& c) { window_set_pair<&Window::set_size>(c, "width", "height"); }

Json as_json(const Point& p) { return Json{{"x", p.x}, {"y", p.y}}; }
Json as_json(const Extent& e) { return Json{{"width", e.width}, {"height", e.height}}; }
Json as_json(const Monitor& m) {
  return Json{{"name", m.name ? Json(*m.name) : Json()},
              {"position", as_json(m.position)},
              {"size", as_json(m.size)},
              {"workArea", {{"position", as_json(m.work_position)}, {"size", as_json(m.work_size)}}},
              {"scaleFactor", m.scale_factor}};
}
Json as_json(const std::optional<Monitor>& m) { return m ? as_json(*m) : Json(); }
Json as_json(const std::vector<Monitor>& list) {
  Json out = Json::array();
  for (const auto& m : list) out.push_back(as_json(m));
  return out;
}
template <typename T>
Json as_json(const T& value) {
  return Json(value);
}

// A flag argument: "value" as the page's window handle sends it.
std::optional<bool> flag(const Json& args) {
  if (args.contains("value") && args["value"].is_boolean()) return args["value"].get<bool>();
  return std::nullopt;
}

// A colour as [r, g, b, a?] or {r, g, b, a?}, each 0..255; alpha defaults to opaque. null is no colour:
// nothing is painted behind the page.
std::optional<Colour> colour(const Json& args) {
  const Json* c = args.contains("color") ? &args["color"] : nullptr;
  if (!c) return std::nullopt;
  if (c->is_null()) return Colour{0, 0, 0, 0};
  double v[4] = {0, 0, 0, 255};
  auto take = [&](int i, const Json& j) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || d < 0 || d > 255) return false;
    v[i] = d;
    return true;
  };
  if (c->is_array() && (c->size() == 3 || c->size() == 4)) {
    for (std::size_t i = 0; i < c->size(); ++i)
      if (!take(static_cast<int>(i), (*c)[i])) return std::nullopt;
  } else if (c->is_object()) {
    const char* keys[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
      if (!c->contains(keys[i])) {
        if (i == 3) break;
        return std::nullopt;
      }
      if (!take(i, (*c)[keys[i]])) return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  return Colour{v[0] / 255, v[1] / 255, v[2] / 255, v[3] / 255};
}

// A size {width, height} within what a window's geometry holds; null (or no value) is "none". False for
// anything else. (A nested optional here made GCC's optimiser warn of an uninitialised read.)
bool read_min_size(const Json& args, std::optional<Extent>& size) {
  size.reset();
  const Json* v = args.contains("value") ? &args["value"] : nullptr;
  if (!v || v->is_null()) return true;
  auto dim = [&](const char* k) -> std::optional<int> {
    if (!v->is_object() || !v->contains(k) || !(*v)[k].is_number()) return std::nullopt;
    double d = (*v)[k].get<double>();
    if (!std::isfinite(d) || d < 0 || d > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
    return static_cast<int>(d);
  };
  auto w = dim("width"), h = dim("height");
  if (!w || !h) return false;
  size = Extent{*w, *h};
  return true;
}

// The platform operations of the window the call aims at; null once the call is refused.
WindowOperations* window_backend(const OperationCall& c) {
  Window* w = c.app.get_window(c.target_label());
  if (!w) return c.reply->reject("there is no window labelled " + c.target_label()), nullptr;
  WindowOperations* ops = w->operations();
  if (!ops) c.reply->reject(unknown_operation(c.inv.command));
  return ops;
}

template <typename R>
void answer(const OperationCall& c, WindowOperations& w, R (WindowOperations::*query)()) {
  c.reply->resolve(as_json((w.*query)()));
}
void answer(const OperationCall& c, WindowOperations& w, void (WindowOperations::*change)()) {
  (w.*change)();
  c.reply->resolve(nullptr);
}
void answer(const OperationCall& c, WindowOperations& w, void (WindowOperations::*set)(bool)) {
  auto v = flag(c.inv.args);
  if (!v) return c.reply->reject(short_name(c) + " needs a boolean value");
  (w.*set)(*v);
  c.reply->resolve(nullptr);
}
void answer(const OperationCall& c, WindowOperations& w,
            void (WindowOperations::*set)(std::optional<Extent>)) {
  std::optional<Extent> size;
  if (!read_min_size(c.inv.args, size))
    return c.reply->reject(short_name(c) + " needs a size {width, height} or null");
  (w.*set)(size);
  c.reply->resolve(nullptr);
}
void answer(const OperationCall& c, WindowOperations& w, void (WindowOperations::*set)(const Colour&)) {
  auto v = colour(c.inv.args);
  if (!v) return c.reply->reject("a colour is [r, g, b, a], {r, g, b, a} with values 0 to 255, or null");
  (w.*set)(*v);
  c.reply->resolve(nullptr);
}
void answer(const OperationCall& c, WindowOperations& w,
            std::optional<Monitor> (WindowOperations::*at)(double, double)) {
  auto coord = [&](const char* k) {
    return c.inv.args.contains(k) && c.inv.args[k].is_number() ? c.inv.args[k].get<double>() : 0.0;
  };
  c.reply->resolve(as_json((w.*at)(coord("x"), coord("y"))));
}

// Answered by the backend of the window the operation aims at.
template <auto op>
void by_window(const OperationCall& c) {
  if (WindowOperations* w = window_backend(c)) answer(c, *w, op);
}

// Operations of the mobile platforms: a desktop window has none of them.
void mobile_only(const OperationCall& c) {
  if (window_backend(c)) c.reply->reject(c.inv.command + " is only available on mobile platforms");
}

template <typename>
struct ServiceOf;
template <typename S>
struct ServiceOf<void (S::*)(const OperationCall&)> {
  using type = S;
};

// Answered by the service the program registered for it; unknown when it registered none.
template <auto op>
void by_service(const OperationCall& c) {
  using Operations = typename ServiceOf<decltype(op)>::type;
  for (const auto& service : c.services)
    if (auto* s = dynamic_cast<Operations*>(service.get())) return (s->*op)(c);
  c.reply->reject(unknown_operation(c.inv.command));
}

const std::vector<OperationRow>& rows() {
  static const std::vector<OperationRow> table = [] {
    std::vector<OperationRow> r = {
        // The application and its events, answered by the shell.
        {"shell:app.identifier", kBothWindows, app_identifier},
        {"shell:app.name", kBothWindows, app_name},
        {"shell:app.version", kBothWindows, app_version},
        {"shell:event.emit", kBothWindows, event_emit},
        // Windows and their web views: what every backend does alike is answered here, the rest by the
        // window's backend.
        {"shell:webview.draws_in_software", kBothWindows, webview_draws_in_software},
        {"shell:webview.list", kBothWindows, webview_list},
        {"shell:webview.position", kBothWindows, by_window<&WindowOperations::webview_position>},
        {"shell:webview.set_background_color", kBothWindows,
         by_window<&WindowOperations::set_background_color>},
        {"shell:webview.size", kBothWindows, by_window<&WindowOperations::webview_size>},
        {"shell:webview.toggle_devtools", kBothWindows, by_window<&WindowOperations::toggle_devtools>},
        {"shell:window.activity_name", kBothWindows, mobile_only},
        {"shell:window.available_monitors", kBothWindows, by_window<&WindowOperations::available_monitors>},
        {"shell:window.close", kMainWindow, window_call<&Window::close>},
        {"shell:window.create", kMainWindow, window_create},
        {"shell:window.current_monitor", kBothWindows, by_window<&WindowOperations::current_monitor>},
        {"shell:window.cursor_position", kBothWindows, by_window<&WindowOperations::cursor_position>},
        {"shell:window.focus", kMainWindow, window_call<&Window::focus>},
        {"shell:window.hide", kNoWindow, window_call<&Window::hide>},
        {"shell:window.inner_position", kBothWindows, by_window<&WindowOperations::inner_position>},
        {"shell:window.inner_size", kBothWindows, by_window<&WindowOperations::inner_size>},
        {"shell:window.internal_toggle_maximize", kBothWindows,
         by_window<&WindowOperations::toggle_maximize>},
        {"shell:window.isMinimized", kBothWindows, window_is_minimized},
        {"shell:window.is_always_on_top", kBothWindows, by_window<&WindowOperations::is_always_on_top>},
        {"shell:window.is_closable", kBothWindows, by_window<&WindowOperations::is_closable>},
        {"shell:window.is_decorated", kBothWindows, by_window<&WindowOperations::is_decorated>},
        {"shell:window.is_enabled", kBothWindows, by_window<&WindowOperations::is_enabled>},
        {"shell:window.is_focused", kBothWindows, by_window<&WindowOperations::is_focused>},
        {"shell:window.is_fullscreen", kBothWindows, by_window<&WindowOperations::is_fullscreen>},
        {"shell:window.is_maximizable", kBothWindows, by_window<&WindowOperations::is_maximizable>},
        {"shell:window.is_maximized", kBothWindows, by_window<&WindowOperations::is_maximized>},
        {"shell:window.is_minimizable", kBothWindows, by_window<&WindowOperations::is_minimizable>},
        {"shell:window.is_resizable", kBothWindows, by_window<&WindowOperations::is_resizable>},
        {"shell:window.is_visible", kBothWindows, by_window<&WindowOperations::is_visible>},
        {"shell:window.label", kAnyOwnPage, window_label},
        {"shell:window.list", kBothWindows, window_list},
        {"shell:window.maximize", kMainWindow, by_window<&WindowOperations::maximize>},
        {"shell:window.minimize", kMainWindow, by_window<&WindowOperations::minimize>},
        {"shell:window.monitor_from_point", kBothWindows, by_window<&WindowOperations::monitor_from_point>},
        {"shell:window.outer_position", kBothWindows, by_window<&WindowOperations::outer_position>},
        {"shell:window.outer_size", kBothWindows, by_window<&WindowOperations::outer_size>},
        {"shell:window.primary_monitor", kBothWindows, by_window<&WindowOperations::primary_monitor>},
        {"shell:window.scale_factor", kBothWindows, by_window<&WindowOperations::scale_factor>},
        {"shell:window.scene_identifier", kBothWindows, mobile_only},
        {"shell:window.setPosition", kBothWindows, window_set_position},
        {"shell:window.setSize", kBothWindows, window_set_size},
        {"shell:window.set_always_on_top", kMainWindow, by_window<&WindowOperations::set_always_on_top>},
        {"shell:window.set_background_color", kBothWindows,
         by_window<&WindowOperations::set_background_color>},
        {"shell:window.set_min_size", kMainWindow, by_window<&WindowOperations::set_min_size>},
        {"shell:window.set_resizable", kMainWindow, by_window<&WindowOperations::set_resizable>},
        {"shell:window.set_shadow", kMainWindow, by_window<&WindowOperations::set_shadow>},
        {"shell:window.show", kBothWindows, window_call<&Window::show>},
        {"shell:window.startDragging", kBothWindows, window_call<&Window::start_dragging>},
        {"shell:window.theme", kBothWindows, by_window<&WindowOperations::theme>},
        {"shell:window.title", kBothWindows, by_window<&WindowOperations::title>},
        {"shell:window.unmaximize", kMainWindow, by_window<&WindowOperations::unmaximize>},
        {"shell:window.unminimize", kMainWindow, window_call<&Window::unminimize>},
        // The services' operations.
        {"shell:deep-link.get_current", kNoWindow, by_service<&DeepLinkOperations::get_current>},
        {"shell:dialog.open", kMainWindow, by_service<&DialogOperations::open>},
        {"shell:dialog.save", kMainWindow, by_service<&DialogOperations::save>},
        {"shell:opener.open_url", kMainWindow, by_service<&OpenerOperations::open_url>},
        {"shell:process.exit", kMainWindow, by_service<&ProcessOperations::exit>},
        {"shell:process.restart", kMainWindow, by_service<&ProcessOperations::restart>},
        {"shell:updater.check", kMainWindow, by_service<&UpdaterOperations::check>},
        {"shell:updater.download", kMainWindow, by_service<&UpdaterOperations::download>},
        {"shell:updater.download_and_install", kMainWindow,
         by_service<&UpdaterOperations::download_and_install>},
        {"shell:updater.install", kMainWindow, by_service<&UpdaterOperations::install>},
    };
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return r;
  }();
  return table;
}

}  // namespace

std::string OperationCall::target_label() const {
  const Json& a = inv.args;
  return a.contains("label") && a["label"].is_string() ? a["label"].get<std::string>() : inv.window_label;
}

std::span<const OperationRow> operation_rows() { return rows(); }

const OperationRow* find_operation(std::string_view name) {
  const auto& table = rows();
  auto it = std::lower_bound(table.begin(), table.end(), name,
                             [](const auto& row, std::string_view n) { return row.name < n; });
  return it != table.end() && it->name == name ? &*it : nullptr;
}

std::string unknown_operation(std::string_view name) {
  return "unknown platform operation " + std::string(name);
}

void answer_operation(const OperationCall& call) {
  const OperationRow* row = find_operation(call.inv.command);
  if (!row) return call.reply->reject(unknown_operation(call.inv.command));
  if (!config::may_act_on(call.inv.window_label, call.target_label()))
    return call.reply->reject(short_name(call) + ": a window may act only on itself");
  row->handler(call);
}

}  // namespace corvantis::shell
