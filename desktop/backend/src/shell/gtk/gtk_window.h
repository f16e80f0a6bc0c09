#pragma once
// One window of the GTK backend: a toplevel holding the web view, the page calls it receives and the
// events it reports.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/gtk/script_reply.h"
#include "shell/gtk/window_operations.h"
#include "shell/page_caller.h"
#include "shell/shell.h"

namespace corvantis::shell::gtk {

// What a window asks of the application that owns it.
class WindowHost {
 public:
  // Answers a page's call; true when the call carried a secret, whose text is then wiped.
  virtual bool handle_call(const std::string& label, std::string& text, bool local_page,
                           std::shared_ptr<Responder> reply) = 0;
  virtual void window_destroyed(const std::string& label) = 0;
  // The frame-src source expressions the pages' sub-frames may load.
  virtual std::span<const std::string> frame_sources() const = 0;
  virtual void emit_all(std::string_view event, const Json& payload, std::string_view source) = 0;

 protected:
  ~WindowHost() = default;
};

// There is no system backdrop or frame to change on this platform: the calls succeed and change nothing.
class GtkEffects : public WindowEffects {
 public:
  Result<void> apply_acrylic(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return {}; }
  Result<void> clear_acrylic() override { return {}; }
  Result<void> extend_frame_into_client_area(int, int, int, int) override { return {}; }
  bool set_frame_attribute(std::uint32_t, std::uint32_t) override { return true; }
};

class GtkWindowImpl : public Window {
 public:
  GtkWindowImpl(WindowHost& app, const WindowConfig& config, WebKitWebContext* context, bool automation,
                const std::vector<std::string>& page_scripts);
  ~GtkWindowImpl() override;

  const std::string& label() const override { return config_.label; }
  // The toplevel, for dialogs that stay above it.
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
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
  void set_size(int width, int height) override;
  void start_dragging() override {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!pointer || !gdk) return;
    // The page asks for the move on the first motion with the button held, and on a busy machine the ask
    // can arrive after the button went up. A move begun then has no release to end it: the window manager
    // would carry the window with the pointer until the next click.
    GdkModifierType buttons = static_cast<GdkModifierType>(0);
    gdk_device_get_state(pointer, gdk, nullptr, &buttons);
    if (!(buttons & GDK_BUTTON1_MASK)) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
  }
  void on_event(std::function<void(const WindowEvent&)> handler) override { handler_ = std::move(handler); }
  void emit(std::string_view event, const Json& payload, std::string_view source) override {
    std::string script = event_script(event, payload, source);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }

  Result<void> native_handle_ready() const override {
    if (destroyed_ || !gtk_widget_get_window(window_))
      return fail("the window's native handle is not available", kNoNativeHandleCode);
    return {};
  }
  WindowRegions* regions() override { return regions_.get(); }
  WindowEffects* effects() override { return &effects_; }
  WindowOperations* operations() override { return operations_.get(); }

  WebKitWebView* view() const { return view_; }
  GtkWidget* widget() const { return window_; }
  void dispatch(WindowEventKind kind, bool* prevent = nullptr) {
    if (handler_) handler_(WindowEvent{kind, prevent});
  }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self);

  WindowHost& app_;
  WindowConfig config_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::function<void(const WindowEvent&)> handler_;
  bool destroyed_ = false;
  std::string frame_secret_ = new_frame_secret();
  std::unique_ptr<GtkWindowOperations> operations_;
  std::unique_ptr<WindowRegions> regions_;
  GtkEffects effects_;
  // What the page was last told, so that a resize or a repeated signal tells it nothing new.
  std::optional<Point> reported_position_;
  int reported_scale_ = 0;
};

}  // namespace corvantis::shell::gtk
