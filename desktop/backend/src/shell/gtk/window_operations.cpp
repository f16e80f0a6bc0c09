#include "shell/gtk/window_operations.h"

#include <cmath>
#include <cstring>

namespace corvantis::shell::gtk {
namespace {

Json point(int x, int y) { return Json{{"x", x}, {"y", y}}; }
Json extent(int width, int height) { return Json{{"width", width}, {"height", height}}; }

Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return Json{{"name", model ? Json(model) : Json()},
              {"position", point(geometry.x * scale, geometry.y * scale)},
              {"size", extent(geometry.width * scale, geometry.height * scale)},
              {"workArea",
               {{"position", point(work.x * scale, work.y * scale)},
                {"size", extent(work.width * scale, work.height * scale)}}},
              {"scaleFactor", scale}};
}

GdkWindowState state_of(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

// A flag argument: "value" as the page's window handle sends it.
std::optional<bool> flag(const Json& args) {
  if (args.contains("value") && args["value"].is_boolean()) return args["value"].get<bool>();
  return std::nullopt;
}

// A colour as [r, g, b, a?] or {r, g, b, a?}, each 0..255; alpha defaults to opaque.
std::optional<GdkRGBA> colour(const Json& args) {
  const Json* c = args.contains("color") ? &args["color"] : nullptr;
  if (!c) return std::nullopt;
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
  return GdkRGBA{v[0] / 255, v[1] / 255, v[2] / 255, v[3] / 255};
}

bool is_dark_theme(GtkWidget* widget) {
  GtkSettings* settings = gtk_widget_get_settings(widget);
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme,
               nullptr);
  bool dark =
      prefer_dark || (theme && g_str_has_suffix(theme, "-dark")) || (theme && std::strstr(theme, ":dark"));
  g_free(theme);
  return dark;
}

}  // namespace

bool answer_window_operation(GtkWindow* window, WebKitWebView* view, WindowTraits& traits,
                             std::string_view op, const Json& args, Responder& reply) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  auto resolve = [&](Json v) { return reply.resolve(v), true; };
  auto done = [&] { return reply.resolve(nullptr), true; };

  // Queries.
  if (op == "shell:window.scale_factor") return resolve(scale);
  if (op == "shell:window.inner_position" || op == "shell:window.outer_position") {
    int x = 0, y = 0;
    if (gdk && op == "shell:window.inner_position") {
      gdk_window_get_origin(gdk, &x, &y);
    } else if (gdk) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      x = frame.x, y = frame.y;
    }
    return resolve(point(x * scale, y * scale));
  }
  if (op == "shell:window.inner_size") {
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    return resolve(extent(w * scale, h * scale));
  }
  if (op == "shell:window.outer_size") {
    if (!gdk) return resolve(extent(0, 0));
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return resolve(extent(frame.width * scale, frame.height * scale));
  }
  if (op == "shell:window.is_fullscreen")
    return resolve((state_of(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (op == "shell:window.is_maximized") return resolve((state_of(window) & GDK_WINDOW_STATE_MAXIMIZED) != 0);
  if (op == "shell:window.is_focused") return resolve(gtk_window_is_active(window) != FALSE);
  if (op == "shell:window.is_decorated") return resolve(gtk_window_get_decorated(window) != FALSE);
  if (op == "shell:window.is_resizable") return resolve(gtk_window_get_resizable(window) != FALSE);
  if (op == "shell:window.is_maximizable")
    return resolve(traits.maximizable && gtk_window_get_resizable(window));
  if (op == "shell:window.is_minimizable") return resolve(traits.minimizable);
  if (op == "shell:window.is_closable") return resolve(gtk_window_get_deletable(window) != FALSE);
  if (op == "shell:window.is_visible") return resolve(gtk_widget_get_visible(widget) != FALSE);
  if (op == "shell:window.is_enabled") return resolve(gtk_widget_get_sensitive(widget) != FALSE);
  if (op == "shell:window.is_always_on_top") return resolve(traits.always_on_top);
  if (op == "shell:window.title") {
    const char* title = gtk_window_get_title(window);
    return resolve(title ? title : "");
  }
  if (op == "shell:window.theme") return resolve(is_dark_theme(widget) ? "dark" : "light");
  if (op == "shell:window.current_monitor")
    return resolve(gdk ? monitor_json(gdk_display_get_monitor_at_window(display, gdk)) : Json());
  if (op == "shell:window.primary_monitor")
    return resolve(monitor_json(gdk_display_get_primary_monitor(display)));
  if (op == "shell:window.available_monitors") {
    Json list = Json::array();
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return resolve(list);
  }
  if (op == "shell:window.monitor_from_point") {
    auto coord = [&](const char* k) {
      return args.contains(k) && args[k].is_number() ? args[k].get<double>() : 0.0;
    };
    int x = static_cast<int>(coord("x") / scale), y = static_cast<int>(coord("y") / scale);
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      GdkRectangle r;
      gdk_monitor_get_geometry(m, &r);
      if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return resolve(monitor_json(m));
    }
    return resolve(nullptr);
  }
  if (op == "shell:window.cursor_position") {
    int x = 0, y = 0;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
      gdk_device_get_position(pointer, nullptr, &x, &y);
    return resolve(point(x * scale, y * scale));
  }
  if (op == "shell:window.activity_name" || op == "shell:window.scene_identifier")
    return reply.reject(std::string(op) + " is only available on mobile platforms"), true;

  // Changes. Maximizing follows the window's settings: a window that cannot be resized cannot be maximized.
  const bool can_maximize = traits.maximizable && gtk_window_get_resizable(window);
  if (op == "shell:window.maximize") {
    if (can_maximize) gtk_window_maximize(window);
    return done();
  }
  if (op == "shell:window.unmaximize") return gtk_window_unmaximize(window), done();
  if (op == "shell:window.internal_toggle_maximize") {
    if (!can_maximize) return done();
    if (state_of(window) & GDK_WINDOW_STATE_MAXIMIZED)
      gtk_window_unmaximize(window);
    else
      gtk_window_maximize(window);
    return done();
  }
  if (op == "shell:window.minimize") {
    if (traits.minimizable) gtk_window_iconify(window);
    return done();
  }
  if (op == "shell:window.set_always_on_top") {
    auto v = flag(args);
    if (!v) return reply.reject("set_always_on_top needs a boolean value"), true;
    traits.always_on_top = *v;
    gtk_window_set_keep_above(window, *v);
    return done();
  }
  if (op == "shell:window.set_resizable") {
    auto v = flag(args);
    if (!v) return reply.reject("set_resizable needs a boolean value"), true;
    gtk_window_set_resizable(window, *v);
    return done();
  }
  if (op == "shell:window.set_shadow") {
    // A window without a system frame has no system shadow here to switch.
    if (!flag(args)) return reply.reject("set_shadow needs a boolean value"), true;
    return done();
  }
  if (op == "shell:window.set_min_size") {
    GdkGeometry geometry{};
    const Json* v = args.contains("value") ? &args["value"] : nullptr;
    if (!v || v->is_null()) {
      gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(0));
      return done();
    }
    auto dim = [&](const char* k) -> std::optional<int> {
      if (!v->is_object() || !v->contains(k) || !(*v)[k].is_number()) return std::nullopt;
      double d = (*v)[k].get<double>();
      if (!std::isfinite(d) || d < 0 || d > G_MAXSHORT) return std::nullopt;
      return static_cast<int>(d);
    };
    auto w = dim("width"), h = dim("height");
    if (!w || !h) return reply.reject("set_min_size needs a size {width, height} or null"), true;
    geometry.min_width = *w, geometry.min_height = *h;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    return done();
  }
  if (op == "shell:window.set_background_color" || op == "shell:webview.set_background_color") {
    auto c = colour(args);
    if (!c) return reply.reject("a colour is [r, g, b, a] or {r, g, b, a} with values 0 to 255"), true;
    webkit_web_view_set_background_color(view, &*c);
    return done();
  }

  // The window's web view: one, filling the window.
  if (op == "shell:webview.position") return resolve(point(0, 0));
  if (op == "shell:webview.size") {
    return resolve(extent(gtk_widget_get_allocated_width(GTK_WIDGET(view)) * scale,
                          gtk_widget_get_allocated_height(GTK_WIDGET(view)) * scale));
  }
  if (op == "shell:webview.toggle_devtools") {
    // Only a window built with developer tools has an inspector to show.
    if (traits.devtools) {
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
      if (webkit_web_inspector_get_web_view(inspector))
        webkit_web_inspector_close(inspector);
      else
        webkit_web_inspector_show(inspector);
    }
    return done();
  }
  return false;
}

}  // namespace corvantis::shell::gtk
