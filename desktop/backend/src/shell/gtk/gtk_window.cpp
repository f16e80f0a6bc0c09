#include "shell/gtk/gtk_window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cstdio>
#include <cstring>

#include <sodium.h>

#include "shell/drag_regions.h"
#include "shell/gtk/alpha_shape.h"
#include "shell/gtk/drop_handler.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_regions.h"
#include "shell/gtk/page_file_chooser.h"
#include "shell/gtk/page_permissions.h"
#include "shell/gtk/resize_edges.h"
#include "shell/gtk/script_reply.h"
#include "shell/navigation_policy.h"
#include "shell/router.h"

namespace corvantis::shell::gtk {
namespace {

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

}  // namespace

GtkWindowImpl::GtkWindowImpl(WindowHost& app, const WindowConfig& config, WebKitWebContext* context,
                             bool automation, const std::vector<std::string>& page_scripts)
    : app_(app), config_(config) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  regions_ = make_window_regions(window_);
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
  g_signal_connect(content_, "script-message-with-reply-received::corvantis",
                   G_CALLBACK(&GtkWindowImpl::on_message), this);
  // The top frame's message mark goes in first, so that every later script's calls carry it.
  std::vector<std::string> scripts{top_frame_script("corvantis", frame_secret_),
                                   drag_region_script("corvantis")};
  scripts.insert(scripts.end(), page_scripts.begin(), page_scripts.end());
  for (const auto& script : scripts) {
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, user_script);
    webkit_user_script_unref(user_script);
  }
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content_, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                       nullptr));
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
  install_page_file_chooser(view_);
  install_page_permissions(view_);
  if (config.drag_drop_enabled) {
    install_drop_handler(GTK_WIDGET(view_), [this](std::vector<std::string> paths, int x, int y) {
      emit("shell:drag-drop", Json{{"paths", paths}, {"position", {{"x", x}, {"y", y}}}}, label());
    });
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  operations_ = std::make_unique<GtkWindowOperations>(
      w, view_, WindowTraits{config.maximizable, config.minimizable, config.devtools, config.always_on_top});
  install_resize_edges(w, GTK_WIDGET(view_));
  // The orb floats over other windows with a see-through page; the main window paints all of itself.
  if (config.transparent && config.always_on_top) install_alpha_shape(window_, view_, *regions_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWindowImpl::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWindowImpl::on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkWindowImpl::on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkWindowImpl::on_focus_out), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkWindowImpl::on_configure), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(&GtkWindowImpl::on_scale_factor), this);
  reported_scale_ = gtk_widget_get_scale_factor(window_);

  std::string url = config.url;
  if (url.find("://") == std::string::npos)
    url = std::string(kAssetOrigin) + "/" + (url.rfind('/', 0) == 0 ? url.substr(1) : url);
  webkit_web_view_load_uri(view_, url.c_str());
  if (config.maximized) gtk_window_maximize(w);
  if (config.fullscreen) gtk_window_fullscreen(w);
  if (config.visible)
    gtk_widget_show_all(window_);
  else
    gtk_widget_realize(window_);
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

// GTK keeps a window the user may not resize at its content's natural size, which for a web view is not
// the page's: the program's own size is held as the window's requested size instead, so the program can
// still size it and the user still cannot.
void GtkWindowImpl::set_size(int width, int height) {
  GtkWindow* w = GTK_WINDOW(window_);
  if (!gtk_window_get_resizable(w)) gtk_widget_set_size_request(window_, width, height);
  gtk_window_resize(w, width, height);
}

void GtkWindowImpl::close() {
  // Closing goes through the same path as the user's close button, so handlers may keep the window.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

gboolean GtkWindowImpl::on_message(WebKitUserContentManager*, JSCValue* value,
                                   WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  auto responder = make_script_reply(reply, jsc_value_get_context(value));
  // The sender is the window whose page sent the message, never a name inside the message; a page of
  // another origin gets every call refused by the access check.
  const char* uri = webkit_web_view_get_uri(window->view_);
  bool local_page = uri && url_has_origin(uri, kAssetOrigin);
  if (!jsc_value_is_string(value)) {
    responder->reject("malformed call");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  std::string message(text ? text : "");
  // Only the top frame may call: a sub-frame's message lacks the window's mark and is refused.
  local_page = take_top_frame_mark(message, window->frame_secret_) && local_page;
  const bool secret =
      window->app_.handle_call(window->config_.label, message, local_page, std::move(responder));
  if (secret && text) sodium_memzero(text, std::strlen(text));
  g_free(text);
  return TRUE;
}

gboolean GtkWindowImpl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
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
  NavigationVerdict verdict =
      decide_navigation(uri, frame, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, user_gesture,
                        NavigationRules{kAssetOrigin, window->app_.frame_sources()});
  if (verdict == NavigationVerdict::Proceed) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (verdict == NavigationVerdict::RefuseAndOpenExternally) open_externally(uri);
  return TRUE;
}

// Only the top frame's loads fail here. One that leaves the program and that the web view could not load
// (a mail link, an unreachable host) goes to the system's handler instead of an error page in the window;
// one refused above was already handed over.
gboolean GtkWindowImpl::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  if (!uri || decide_navigation(uri, NavigatingFrame::Main, false, false,
                                NavigationRules{kAssetOrigin, {}}) == NavigationVerdict::Proceed)
    return FALSE;
  bool refused_here = g_error_matches(error, WEBKIT_POLICY_ERROR,
                                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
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
  window->app_.emit_all("shell:window-focus-changed", Json{{"label", window->label()}, {"focused", true}},
                        window->label());
  return FALSE;
}

gboolean GtkWindowImpl::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  window->dispatch(WindowEventKind::Unfocused);
  window->app_.emit_all("shell:window-focus-changed", Json{{"label", window->label()}, {"focused", false}},
                        window->label());
  return FALSE;
}

// Moves and scale changes go to the window's own page only: they are the geometry of that window, in
// logical pixels (GTK's own units), as the page sets position and size.
gboolean GtkWindowImpl::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  GdkWindow* gdk = gtk_widget_get_window(window->window_);
  if (!gdk) return FALSE;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  Point now{frame.x, frame.y};
  if (window->reported_position_ && window->reported_position_->x == now.x &&
      window->reported_position_->y == now.y)
    return FALSE;
  window->reported_position_ = now;
  window->dispatch(WindowEventKind::Moved);
  window->emit("shell:window-moved", Json{{"label", window->label()}, {"x", now.x}, {"y", now.y}},
               window->label());
  return FALSE;
}

void GtkWindowImpl::on_scale_factor(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  int scale = gtk_widget_get_scale_factor(window->window_);
  if (scale == window->reported_scale_) return;
  window->reported_scale_ = scale;
  window->dispatch(WindowEventKind::ScaleChanged);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window->window_), &width, &height);
  window->emit("shell:window-scale-changed",
               Json{{"label", window->label()},
                    {"scaleFactor", scale},
                    {"size", {{"width", width}, {"height", height}}}},
               window->label());
}

}  // namespace corvantis::shell::gtk
