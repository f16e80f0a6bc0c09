#include "shell/gtk/gtk_app.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

#include "shell/drag_regions.h"
#include "shell/gtk/drop_handler.h"
#include "shell/gtk/resize_edges.h"
#include "shell/gtk/window_operations.h"
#include "shell/navigation_policy.h"
#include "shell/page_caller.h"
#include "shell/router.h"

namespace corvantis::shell::gtk {
namespace {

class GtkApp;

std::thread::id g_main_thread;

void run_on_main(std::function<void()> fn) {
  if (std::this_thread::get_id() == g_main_thread) return fn();
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::string event_script(std::string_view event, const Json& payload, std::string_view source) {
  Json detail = Json::object();
  detail["event"] = event;
  detail["payload"] = payload;
  detail["source"] = source;
  return "window.dispatchEvent(new CustomEvent(\"corvantis-native-event\",{detail:" +
         detail.dump(-1, ' ', false, Json::error_handler_t::replace) + "}));";
}

// Answers one page call. Whatever path a call takes, the page gets exactly one answer.
class ScriptReply : public Responder {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* ctx)
      : reply_(webkit_script_message_reply_ref(reply)), ctx_(JSC_CONTEXT(g_object_ref(ctx))) {}
  ~ScriptReply() override {
    if (!answered_.exchange(true)) {
      auto* r = reply_;
      auto* c = ctx_;
      run_on_main([r, c] {
        webkit_script_message_reply_return_error_message(r, "the command ended without an answer");
        webkit_script_message_reply_unref(r);
        g_object_unref(c);
      });
      return;
    }
    auto* r = reply_;
    auto* c = ctx_;
    run_on_main([r, c] {
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    });
  }
  void resolve(const Json& value) override {
    std::string text;
    try {
      text = value.dump();
    } catch (const Json::exception& e) {
      return reject(e.what());  // a value with text that is not UTF-8 cannot travel: the call still gets its answer
    }
    if (answered_.exchange(true)) return;
    auto* r = webkit_script_message_reply_ref(reply_);
    auto* c = JSC_CONTEXT(g_object_ref(ctx_));
    run_on_main([r, c, text = std::move(text)] {
      JSCValue* v = jsc_value_new_string(c, text.c_str());
      webkit_script_message_reply_return_value(r, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    });
  }
  void reject(const std::string& error) override {
    if (answered_.exchange(true)) return;
    auto* r = webkit_script_message_reply_ref(reply_);
    run_on_main([r, error] {
      webkit_script_message_reply_return_error_message(r, error.c_str());
      webkit_script_message_reply_unref(r);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* ctx_;
  std::atomic<bool> answered_{false};
};

bool is_external_scheme(const std::string& uri) {
  for (const char* s : {"http:", "https:", "mailto:", "tel:"})
    if (g_ascii_strncasecmp(uri.c_str(), s, std::strlen(s)) == 0) return true;
  return false;
}

void open_externally(const std::string& uri) {
  if (!is_external_scheme(uri)) return;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::fprintf(stderr, "could not open %s: %s\n", uri.c_str(), error ? error->message : "unknown error");
    g_clear_error(&error);
  }
}

// X11 shape regions: coordinates are 16-bit there, so every region is clipped to that range, which also
// bounds the work of rasterising curves to rows of rectangles.
constexpr std::int64_t kShapeMin = -32768, kShapeMax = 32767;

int clip_coord(std::int64_t v) { return static_cast<int>(std::clamp(v, kShapeMin, kShapeMax)); }

cairo_region_t* rect_region(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  int x0 = clip_coord(l), y0 = clip_coord(t), x1 = clip_coord(r), y1 = clip_coord(b);
  if (x1 <= x0 || y1 <= y0) return cairo_region_create();
  cairo_rectangle_int_t rect{x0, y0, x1 - x0, y1 - y0};
  return cairo_region_create_rectangle(&rect);
}

// A rectangle whose corners are rounded by an ellipse ew x eh, as rows of rectangles (rows of equal width
// merged).
cairo_region_t* round_rect_region(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, std::int64_t ew,
                                  std::int64_t eh) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  ew = std::min(std::abs(ew), r - l);
  eh = std::min(std::abs(eh), b - t);
  if (ew < 2 || eh < 2) return rect_region(l, t, r, b);
  cairo_region_t* region = cairo_region_create();
  const double a = ew / 2.0, bb = eh / 2.0;
  auto inset_at = [&](std::int64_t y) -> std::int64_t {
    double yc = static_cast<double>(y) + 0.5, dy = 0;
    if (yc < static_cast<double>(t) + bb) dy = static_cast<double>(t) + bb - yc;
    else if (yc > static_cast<double>(b) - bb) dy = yc - (static_cast<double>(b) - bb);
    if (dy <= 0) return 0;
    double f = std::max(0.0, 1.0 - (dy / bb) * (dy / bb));
    return static_cast<std::int64_t>(std::llround(a - a * std::sqrt(f)));
  };
  std::int64_t y_begin = std::max(t, kShapeMin), y_end = std::min(b, kShapeMax);
  std::int64_t run_start = y_begin, run_inset = y_begin < y_end ? inset_at(y_begin) : 0;
  auto flush = [&](std::int64_t y_stop) {
    int x0 = clip_coord(l + run_inset), x1 = clip_coord(r - run_inset);
    if (x1 > x0 && y_stop > run_start) {
      cairo_rectangle_int_t rect{x0, static_cast<int>(run_start), x1 - x0, static_cast<int>(y_stop - run_start)};
      cairo_region_union_rectangle(region, &rect);
    }
  };
  for (std::int64_t y = y_begin; y < y_end; ++y) {
    std::int64_t inset = inset_at(y);
    if (inset == run_inset) continue;
    flush(y);
    run_start = y, run_inset = inset;
  }
  flush(y_end);
  return region;
}

class GtkRegions : public WindowRegions {
 public:
  explicit GtkRegions(GtkWidget* window) : window_(window) {}
  Region create_rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
    return rect_region(l, t, r, b);
  }
  Region create_round_rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t ew,
                           std::int32_t eh) override {
    return round_rect_region(l, t, r, b, ew, eh);
  }
  Region create_ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
    return round_rect_region(l, t, r, b, std::int64_t(r) - l, std::int64_t(b) - t);
  }
  bool combine_union(Region dest, Region a, Region b) override {
    auto* d = static_cast<cairo_region_t*>(dest);
    cairo_region_t* sum = cairo_region_copy(static_cast<cairo_region_t*>(a));
    bool ok = cairo_region_union(sum, static_cast<cairo_region_t*>(b)) == CAIRO_STATUS_SUCCESS;
    if (ok) {
      cairo_rectangle_int_t none{0, 0, 0, 0};
      cairo_region_intersect_rectangle(d, &none);
      ok = cairo_region_union(d, sum) == CAIRO_STATUS_SUCCESS;
    }
    cairo_region_destroy(sum);
    return ok;
  }
  void destroy(Region region) override {
    if (region) cairo_region_destroy(static_cast<cairo_region_t*>(region));
  }
  bool set_window_region(Region region) override {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!gdk || !gdk_display_supports_shapes(gdk_window_get_display(gdk))) return false;
    auto* r = static_cast<cairo_region_t*>(region);
    // The outline decides both what is drawn and where the pointer reaches the window. On X11 it goes to the
    // window as its shape directly, in the device pixels the caller gave: GDK keeps a toplevel's shape to
    // itself until it is resized.
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(gdk)) {
      Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdk));
      ::Window xid = GDK_WINDOW_XID(gdk);
      if (r) {
        std::vector<XRectangle> rects;
        for (int i = 0, n = cairo_region_num_rectangles(r); i < n; ++i) {
          cairo_rectangle_int_t rect;
          cairo_region_get_rectangle(r, i, &rect);
          rects.push_back({static_cast<short>(rect.x), static_cast<short>(rect.y),
                           static_cast<unsigned short>(rect.width), static_cast<unsigned short>(rect.height)});
        }
        for (int kind : {ShapeBounding, ShapeInput})
          XShapeCombineRectangles(display, xid, kind, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                                  YXBanded);
      } else {
        for (int kind : {ShapeBounding, ShapeInput}) XShapeCombineMask(display, xid, kind, 0, 0, 0, ShapeSet);
      }
    } else
#endif
    {
      // GDK itself takes its scaled units: physical pixels are divided by the scale factor.
      cairo_region_t* shape = r;
      int scale = gdk_window_get_scale_factor(gdk);
      if (r && scale > 1) {
        shape = cairo_region_create();
        for (int i = 0, n = cairo_region_num_rectangles(r); i < n; ++i) {
          cairo_rectangle_int_t rect;
          cairo_region_get_rectangle(r, i, &rect);
          rect = {rect.x / scale, rect.y / scale, std::max(1, rect.width / scale),
                  std::max(1, rect.height / scale)};
          cairo_region_union_rectangle(shape, &rect);
        }
      }
      gdk_window_shape_combine_region(gdk, shape, 0, 0);
      gdk_window_input_shape_combine_region(gdk, shape, 0, 0);
      if (shape != r) cairo_region_destroy(shape);
    }
    gtk_widget_queue_draw(window_);
    if (r) cairo_region_destroy(r);  // GDK keeps its own copy: the window owns the outline now
    return true;
  }

 private:
  GtkWidget* window_;
};

// There is no system backdrop or frame to change on this platform: the calls succeed and change nothing.
class GtkEffects : public WindowEffects {
 public:
  std::optional<std::string> apply_acrylic(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {
    return std::nullopt;
  }
  std::optional<std::string> clear_acrylic() override { return std::nullopt; }
  std::optional<std::string> extend_frame_into_client_area(int, int, int, int) override { return std::nullopt; }
  bool set_frame_attribute(std::uint32_t, std::uint32_t) override { return true; }
};

class GtkWindowImpl : public Window {
 public:
  GtkWindowImpl(GtkApp& app, const WindowConfig& config, WebKitWebContext* context, bool automation,
                const std::vector<std::string>& page_scripts);
  ~GtkWindowImpl() override;

  const std::string& label() const override { return config_.label; }
  NativeHandleKind native_handle_kind() const override;
  void show() override { gtk_widget_show_all(window_); }
  void hide() override { gtk_widget_hide(window_); }
  void focus() override { gtk_window_present(GTK_WINDOW(window_)); }
  void unminimize() override { gtk_window_deiconify(GTK_WINDOW(window_)); }
  void close() override;
  bool is_visible() const override { return gtk_widget_get_visible(window_); }
  bool is_minimized() const override {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
  }
  void set_position(int x, int y) override { gtk_window_move(GTK_WINDOW(window_), x, y); }
  void set_size(int width, int height) override { gtk_window_resize(GTK_WINDOW(window_), width, height); }
  void start_dragging() override {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    int x = 0, y = 0;
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
      gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
  }
  void on_event(std::function<void(const WindowEvent&)> handler) override { handler_ = std::move(handler); }
  void emit(std::string_view event, const Json& payload, std::string_view source) override {
    std::string script = event_script(event, payload, source);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  std::optional<std::string> native_handle_error() const override {
    if (destroyed_ || !gtk_widget_get_window(window_)) return std::string("the window's native handle is not available");
    return std::nullopt;
  }
  WindowRegions* regions() override { return &regions_; }
  WindowEffects* effects() override { return &effects_; }
  bool platform_operation(std::string_view op, const Json& args, Responder& reply) override {
    return answer_window_operation(GTK_WINDOW(window_), view_, traits_, op, args, reply);
  }

  WebKitWebView* view() const { return view_; }
  GtkWidget* widget() const { return window_; }
  void dispatch(WindowEventKind kind, bool* prevent = nullptr) {
    if (handler_) handler_(WindowEvent{kind, prevent});
  }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);

  GtkApp& app_;
  WindowConfig config_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::function<void(const WindowEvent&)> handler_;
  bool destroyed_ = false;
  std::string frame_secret_ = new_frame_secret();
  WindowTraits traits_;
  GtkRegions regions_{nullptr};
  GtkEffects effects_;
};

// A tray icon on the GTK status-icon API: unlike the indicator API it reports clicks, so a left click
// can bring the main window back while the menu stays on the right button.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
struct TrayEntry {
  AppHandle* app = nullptr;
  TrayIconConfig config;
  GtkStatusIcon* icon = nullptr;
  GtkWidget* menu = nullptr;
  std::vector<std::pair<GtkWidget*, std::string>> items;

  ~TrayEntry() {
    if (icon) {
      g_signal_handlers_disconnect_by_data(icon, this);
      gtk_status_icon_set_visible(icon, FALSE);
      g_object_unref(icon);
    }
    if (menu) {
      for (auto& [item, id] : items) g_signal_handlers_disconnect_by_data(item, this);
      gtk_widget_destroy(menu);
      g_object_unref(menu);
    }
  }

  void deliver(const TrayEvent& event) {
    auto handler = config.on_event;  // the handler may remove this icon
    if (handler) handler(*app, event);
  }

  static TrayEvent::Button button_of(guint button) {
    return button == 1 ? TrayEvent::Button::Left
           : button == 3 ? TrayEvent::Button::Right
           : button == 2 ? TrayEvent::Button::Middle
                         : TrayEvent::Button::Other;
  }

  static gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    auto* entry = static_cast<TrayEntry*>(self);
    bool left = event->button == 1, show_menu = left && entry->config.menu_on_left_click;
    TrayEvent e{event->type == GDK_2BUTTON_PRESS ? TrayEvent::Kind::DoubleClick : TrayEvent::Kind::Click,
                button_of(event->button), TrayEvent::ButtonState::Down};
    if (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS) entry->deliver(e);
    if (show_menu) {
      entry->popup(event->button, event->time);
      return TRUE;
    }
    // The left button acts on its release (below); GTK's own activation on the press stays out.
    return left ? TRUE : FALSE;
  }

  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    static_cast<TrayEntry*>(self)->deliver(
        TrayEvent{TrayEvent::Kind::Click, button_of(event->button), TrayEvent::ButtonState::Up});
    return FALSE;
  }

  static void on_popup_menu(GtkStatusIcon*, guint button, guint time, gpointer self) {
    static_cast<TrayEntry*>(self)->popup(button, time);
  }

  static void on_item(GtkMenuItem* item, gpointer self) {
    auto* entry = static_cast<TrayEntry*>(self);
    for (auto& [widget, id] : entry->items) {
      if (widget != GTK_WIDGET(item)) continue;
      auto handler = entry->config.on_menu;
      std::string chosen = id;
      if (handler) handler(*entry->app, chosen);
      return;
    }
  }

  void popup(guint button, guint time) {
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
  }
};
G_GNUC_END_IGNORE_DEPRECATIONS

class GtkApp : public App, public AppHandle {
 public:
  GtkApp(Builder::Parts parts, Context context, GtkOptions options)
      : parts_(std::move(parts)), context_(std::move(context)), options_(std::move(options)) {
    g_main_thread = std::this_thread::get_id();
    if (!gtk_init_check(nullptr, nullptr)) {
      std::fprintf(stderr, "cannot open a display\n");
      std::exit(1);
    }
    // Services are set up in their registration order, as the application is built, and before anything
    // else: a second launch ends in the single-instance service without touching the web storage.
    for (auto& service : parts_.services) service->setup(*this);
    if (!context_.default_icon_rgba.empty() && context_.default_icon_size > 0) {
      int n = context_.default_icon_size;
      GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.default_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 n, n, n * 4, nullptr, nullptr);
      gtk_window_set_default_icon(icon);
      g_object_unref(icon);
    }
    std::string data_dir = options_.web_data_dir.string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", (data_dir + "/cache").c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(web_context_, kAssetScheme, &GtkApp::on_asset_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
    // Only our own pages may show our pages: a web page cannot frame or open them.
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, kAssetScheme);
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(&GtkApp::on_automation_started), this);
    }
    for (auto& service : parts_.services) {
      std::string script = service->page_script();
      if (!script.empty()) page_scripts_.push_back(std::move(script));
    }
  }

  ~GtkApp() override {
    windows_.clear();
    trays_.clear();
    if (web_context_) g_object_unref(web_context_);
  }

  AppHandle& handle() override { return *this; }

  int run(std::function<void(AppHandle&, const RunEvent&)> on_run_event) override {
    on_run_event_ = std::move(on_run_event);
    // Ready: open the configured windows, run the set-up hook once, then tell the run-event handler.
    for (const auto& config : context_.windows) create_window(config);
    if (parts_.setup) parts_.setup(*this);
    if (on_run_event_) on_run_event_(*this, RunEvent{RunEventKind::Ready});
    if (!exiting_) gtk_main();
    windows_.clear();
    trays_.clear();
    if (restart_) {
      // The new process must find the single-instance lock free, or it would hand itself back to us.
      while (!parts_.services.empty()) parts_.services.pop_back();
      relaunch();
    }
    return exit_code_;
  }

  // AppHandle
  Window* get_window(std::string_view label) override {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }
  std::vector<std::string> window_labels() override {
    std::vector<std::string> labels;
    for (auto& [label, w] : windows_) labels.push_back(label);
    return labels;
  }
  Window* create_window(const WindowConfig& config) override {
    auto window = std::make_unique<GtkWindowImpl>(*this, config, web_context_, options_.automation, page_scripts_);
    Window* raw = window.get();
    windows_[config.label] = std::move(window);
    emit_all("shell:window-created", Json{{"label", config.label}}, config.label);
    return raw;
  }
  void emit_all(std::string_view event, const Json& payload, std::string_view source) override {
    for (auto& [label, w] : windows_) w->emit(event, payload, source);
  }
  void exit(int code) override {
    run_on_main([this, code] {
      if (exiting_) return;
      exiting_ = true;
      exit_code_ = code;
      if (on_run_event_) on_run_event_(*this, RunEvent{RunEventKind::Exit, code});
      if (gtk_main_level() > 0) gtk_main_quit();
    });
  }
  void request_restart() override { restart_ = true; }
  void post(std::function<void()> fn) override {
    auto* boxed = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  }
  StateRegistry& state() override { return *parts_.state; }
  const Identity& identity() const override { return context_.identity; }
  const Context& context() const { return context_; }

  std::optional<std::string> add_tray_icon(TrayIconConfig config) override;
  bool has_tray_icon(std::string_view id) override { return trays_.count(std::string(id)) != 0; }
  bool remove_tray_icon(std::string_view id) override {
    auto it = trays_.find(std::string(id));
    if (it == trays_.end()) return false;
    trays_.erase(it);
    return true;
  }

  TrayEntry* tray(std::string_view id) {
    auto it = trays_.find(std::string(id));
    return it == trays_.end() ? nullptr : it->second.get();
  }

  // Called by windows.
  void handle_call(const std::string& label, const std::string& text, bool local_page,
                   std::shared_ptr<Responder> reply) {
    Invocation inv;
    inv.window_label = label;
    inv.local_page = local_page;
    if (auto error = parse_call(text, inv)) return reply->reject(*error);
    route_call(*this, context_, parts_, std::move(inv), std::move(reply));
  }
  void window_destroyed(const std::string& label) {
    // The window object is released on the next turn of the loop: its signal handler is still running.
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    std::shared_ptr<Window> dying(std::move(it->second));
    windows_.erase(it);
    post([dying] {});
    emit_all("shell:window-destroyed", Json{{"label", label}}, label);
    if (windows_.empty() && !exiting_) {
      if (on_run_event_) on_run_event_(*this, RunEvent{RunEventKind::ExitRequested, 0});
      exit(0);
    }
  }

 private:
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* app = static_cast<GtkApp*>(self);
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    std::string origin = url_origin(uri);
    std::string path = uri.substr(origin.size());
    AssetAnswer answer;
    if (app->context_.assets) {
      answer = app->context_.assets(path, origin);
    } else {
      std::string text = "asset not found: " + path;
      answer = AssetAnswer{500, {{"Content-Type", "text/plain; charset=utf-8"}}, {text.begin(), text.end()}};
    }
    auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
    webkit_uri_scheme_response_set_status(response, answer.status, answer.status == 200 ? "OK" : "Internal Server Error");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto& [name, value] : answer.headers) {
      if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
        webkit_uri_scheme_response_set_content_type(response, value.c_str());
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* app = static_cast<GtkApp*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app->context_.identity.product_name.c_str());
    webkit_application_info_set_version(info, app->context_.identity.version_major,
                                        app->context_.identity.version_minor, app->context_.identity.version_patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkApp::on_automation_create_view), self);
  }

  // A WebDriver session asks for a browsing context: it gets the main window's page.
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self) {
    auto* app = static_cast<GtkApp*>(self);
    auto it = app->windows_.find("main");
    if (it == app->windows_.end() && !app->windows_.empty()) it = app->windows_.begin();
    return it == app->windows_.end() ? nullptr : static_cast<GtkWindowImpl*>(it->second.get())->view();
  }

  void relaunch() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = 0;
    if (fork() == 0) {
      setsid();
      execl(path, path, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  Builder::Parts parts_;
  Context context_;
  GtkOptions options_;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::string> page_scripts_;
  std::map<std::string, std::shared_ptr<Window>> windows_;
  std::map<std::string, std::unique_ptr<TrayEntry>> trays_;
  std::function<void(AppHandle&, const RunEvent&)> on_run_event_;
  bool exiting_ = false;
  bool restart_ = false;
  int exit_code_ = 0;
};

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
std::optional<std::string> GtkApp::add_tray_icon(TrayIconConfig config) {
  if (config.id.empty()) return std::string("a tray icon needs an id");
  if (trays_.count(config.id)) return "a tray icon with the id " + config.id + " already exists";
  auto entry = std::make_unique<TrayEntry>();
  entry->app = this;
  entry->menu = gtk_menu_new();
  g_object_ref_sink(entry->menu);
  for (const auto& item : config.menu) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    if (!widget) return "could not make the menu item " + item.id;
    gtk_widget_set_sensitive(widget, item.enabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(entry->menu), widget);
    g_signal_connect(widget, "activate", G_CALLBACK(&TrayEntry::on_item), entry.get());
    entry->items.emplace_back(widget, item.id);
  }
  gtk_widget_show_all(entry->menu);
  entry->icon = gtk_status_icon_new();
  if (!entry->icon) return std::string("could not make the tray icon");
  if (config.use_default_window_icon && !context_.default_icon_rgba.empty() && context_.default_icon_size > 0) {
    int n = context_.default_icon_size;
    GdkPixbuf* image = gdk_pixbuf_new_from_data(context_.default_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, n, n,
                                                n * 4, nullptr, nullptr);
    gtk_status_icon_set_from_pixbuf(entry->icon, image);
    g_object_unref(image);
  }
  gtk_status_icon_set_tooltip_text(entry->icon, config.tooltip.c_str());
  gtk_status_icon_set_title(entry->icon, config.tooltip.c_str());
  g_signal_connect(entry->icon, "button-press-event", G_CALLBACK(&TrayEntry::on_press), entry.get());
  g_signal_connect(entry->icon, "button-release-event", G_CALLBACK(&TrayEntry::on_release), entry.get());
  g_signal_connect(entry->icon, "popup-menu", G_CALLBACK(&TrayEntry::on_popup_menu), entry.get());
  entry->config = std::move(config);
  gtk_status_icon_set_visible(entry->icon, TRUE);
  std::string id = entry->config.id;
  trays_[id] = std::move(entry);
  return std::nullopt;
}
G_GNUC_END_IGNORE_DEPRECATIONS

GtkWindowImpl::GtkWindowImpl(GtkApp& app, const WindowConfig& config, WebKitWebContext* context, bool automation,
                             const std::vector<std::string>& page_scripts)
    : app_(app), config_(config) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  regions_ = GtkRegions(window_);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, config.title.c_str());
  gtk_window_set_default_size(w, config.width, config.height);
  if (config.min_width || config.min_height || config.max_width || config.max_height) {
    GdkGeometry geometry{};
    int mask = 0;
    if (config.min_width || config.min_height) {
      geometry.min_width = config.min_width.value_or(0);
      geometry.min_height = config.min_height.value_or(0);
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (config.max_width || config.max_height) {
      geometry.max_width = config.max_width.value_or(G_MAXSHORT);
      geometry.max_height = config.max_height.value_or(G_MAXSHORT);
      mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(w, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
  }
  if (config.x && config.y) gtk_window_move(w, *config.x, *config.y);
  if (config.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(w, config.resizable);
  gtk_window_set_decorated(w, config.decorations);
  gtk_window_set_deletable(w, config.closable);
  gtk_window_set_keep_above(w, config.always_on_top);
  gtk_window_set_keep_below(w, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(w, config.skip_taskbar);
  gtk_window_set_accept_focus(w, config.focusable);
  gtk_window_set_focus_on_map(w, config.focus);
  if (config.visible_on_all_workspaces) gtk_window_stick(w);
  if (config.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "corvantis", nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::corvantis", G_CALLBACK(&GtkWindowImpl::on_message),
                   this);
  // The top frame's message mark goes in first, so that every later script's calls carry it.
  std::vector<std::string> scripts{top_frame_script("corvantis", frame_secret_), drag_region_script("corvantis")};
  scripts.insert(scripts.end(), page_scripts.begin(), page_scripts.end());
  for (const auto& script : scripts) {
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, user_script);
    webkit_user_script_unref(user_script);
  }
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_,
                                       "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, config.devtools);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (config.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWindowImpl::on_decide_policy), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&GtkWindowImpl::on_load_failed), this);
  if (config.drag_drop_enabled) {
    install_drop_handler(GTK_WIDGET(view_), [this](std::vector<std::string> paths, int x, int y) {
      emit("shell:drag-drop", Json{{"paths", paths}, {"position", {{"x", x}, {"y", y}}}}, label());
    });
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  traits_ = WindowTraits{config.maximizable, config.minimizable, config.devtools, config.always_on_top};
  install_resize_edges(w, GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWindowImpl::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWindowImpl::on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkWindowImpl::on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkWindowImpl::on_focus_out), this);

  std::string url = config.url;
  if (url.find("://") == std::string::npos) url = std::string(kAssetOrigin) + "/" + (url.rfind('/', 0) == 0 ? url.substr(1) : url);
  webkit_web_view_load_uri(view_, url.c_str());
  if (config.maximized) gtk_window_maximize(w);
  if (config.fullscreen) gtk_window_fullscreen(w);
  if (config.visible) gtk_widget_show_all(window_);
  else gtk_widget_realize(window_);
}

GtkWindowImpl::~GtkWindowImpl() {
  handler_ = nullptr;
  if (!destroyed_) {
    destroyed_ = true;
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
  }
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(content_);
}

NativeHandleKind GtkWindowImpl::native_handle_kind() const {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (!gdk) return NativeHandleKind::Other;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(gdk)) return NativeHandleKind::X11;
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_WINDOW(gdk)) return NativeHandleKind::Wayland;
#endif
  return NativeHandleKind::Other;
}

void GtkWindowImpl::close() {
  // Closing goes through the same path as the user's close button, so handlers may keep the window.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

gboolean GtkWindowImpl::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  auto responder = std::make_shared<ScriptReply>(reply, jsc_value_get_context(value));
  // The sender is the window whose page sent the message, never a name inside the message; a page of
  // another origin gets every call refused by the access check.
  const char* uri = webkit_web_view_get_uri(window->view_);
  bool local_page = uri && url_origin(uri) == kAssetOrigin;
  if (!jsc_value_is_string(value)) {
    responder->reject("malformed call");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  std::string message(text ? text : "");
  g_free(text);
  // Only the top frame may call: a sub-frame's message lacks the window's mark and is refused.
  local_page = take_top_frame_mark(message, window->frame_secret_) && local_page;
  window->app_.handle_call(window->config_.label, message, local_page, std::move(responder));
  return TRUE;
}

gboolean GtkWindowImpl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                         gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  std::string uri;
  // WebKitGTK names the frame only once the answer arrives: a navigation's frame is unknown before that.
  NavigatingFrame frame = NavigatingFrame::Unknown;
  bool user_gesture = false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    frame = webkit_response_policy_decision_is_main_frame_main_resource(response) ? NavigatingFrame::Main
                                                                                   : NavigatingFrame::Sub;
  } else {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    user_gesture = webkit_navigation_action_is_user_gesture(action);
  }
  const auto& sources = window->app_.context().frame_sources;
  NavigationVerdict verdict = decide_navigation(uri, frame, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                                                user_gesture, NavigationRules{kAssetOrigin, sources});
  if (verdict == NavigationVerdict::Proceed) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (verdict == NavigationVerdict::RefuseAndOpenExternally) open_externally(uri);
  return TRUE;
}

// Only the top frame's loads fail here. One that leaves the program and that the web view could not load
// (a mail link, an unreachable host) goes to the system's handler instead of an error page in the window;
// one refused above was already handed over.
gboolean GtkWindowImpl::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  if (!uri || decide_navigation(uri, NavigatingFrame::Main, false, false, NavigationRules{kAssetOrigin, {}}) ==
                  NavigationVerdict::Proceed)
    return FALSE;
  bool refused_here = g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  bool cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  if (!refused_here && !cancelled) open_externally(uri);
  return TRUE;
}

gboolean GtkWindowImpl::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  bool prevent = false;
  window->dispatch(WindowEventKind::CloseRequested, &prevent);
  return prevent ? TRUE : FALSE;
}

void GtkWindowImpl::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (window->destroyed_) return;
  window->destroyed_ = true;
  window->dispatch(WindowEventKind::Destroyed);
  window->app_.window_destroyed(window->config_.label);
}

gboolean GtkWindowImpl::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  window->dispatch(WindowEventKind::Focused);
  window->app_.emit_all("shell:window-focus-changed", Json{{"label", window->label()}, {"focused", true}}, window->label());
  return FALSE;
}

gboolean GtkWindowImpl::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  window->dispatch(WindowEventKind::Unfocused);
  window->app_.emit_all("shell:window-focus-changed", Json{{"label", window->label()}, {"focused", false}}, window->label());
  return FALSE;
}

}  // namespace

std::unique_ptr<App> build_app(Builder::Parts parts, Context context, GtkOptions options) {
  return std::make_unique<GtkApp>(std::move(parts), std::move(context), std::move(options));
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
TrayProbe probe_tray(AppHandle& app, std::string_view id) {
  TrayProbe probe;
  auto* gtk = dynamic_cast<GtkApp*>(&app);
  auto* entry = gtk ? gtk->tray(id) : nullptr;
  if (!entry) return probe;
  probe.exists = true;
  gchar* tip = gtk_status_icon_get_tooltip_text(entry->icon);
  probe.tooltip = tip ? tip : "";
  g_free(tip);
  for (auto& [widget, item_id] : entry->items) probe.items.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(widget)));
  probe.menu_visible = gtk_widget_get_mapped(entry->menu);
  probe.has_image = gtk_status_icon_get_storage_type(entry->icon) == GTK_IMAGE_PIXBUF;
  return probe;
}

bool press_tray_button(AppHandle& app, std::string_view id, int button, TrayPress press) {
  auto* gtk = dynamic_cast<GtkApp*>(&app);
  auto* entry = gtk ? gtk->tray(id) : nullptr;
  if (!entry) return false;
  GdkEventType type = press == TrayPress::Release ? GDK_BUTTON_RELEASE
                      : press == TrayPress::Double ? GDK_2BUTTON_PRESS
                                                   : GDK_BUTTON_PRESS;
  GdkEvent* event = gdk_event_new(type);
  event->button.button = static_cast<guint>(button);
  event->button.time = GDK_CURRENT_TIME;
  gboolean handled = FALSE;
  GtkStatusIcon* icon = GTK_STATUS_ICON(g_object_ref(entry->icon));
  g_signal_emit_by_name(icon, type == GDK_BUTTON_RELEASE ? "button-release-event" : "button-press-event", event,
                        &handled);
  g_object_unref(icon);
  gdk_event_free(event);
  return true;
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace corvantis::shell::gtk
