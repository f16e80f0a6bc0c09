#include "shell/gtk/gtk_app.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <map>

#include "os/known_folders.h"
#include "os/process.h"
#include "shell/gtk/gtk_tray.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/page_permissions.h"
#include "shell/gtk/script_reply.h"
#include "shell/router.h"

namespace corvantis::shell::gtk {
namespace {

class GtkApp : public App, public AppHandle, public WindowHost, public TrayHost {
 public:
  GtkApp(Builder::Parts parts, Context context, GtkOptions options)
      : parts_(std::move(parts)), context_(std::move(context)), options_(std::move(options)) {
    remember_main_thread();
    if (!gtk_init_check(nullptr, nullptr)) {
      std::fprintf(stderr, "cannot open a display\n");
      std::exit(1);
    }
    // Services are set up in their registration order, as the application is built, and before anything
    // else: a second launch ends in the single-instance service without touching the web storage.
    for (auto& service : parts_.services) service->setup(*this);
    if (!context_.default_icon_rgba.empty() && context_.default_icon_size > 0) {
      int n = context_.default_icon_size;
      GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.default_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE,
                                                 8, n, n, n * 4, nullptr, nullptr);
      gtk_window_set_default_icon(icon);
      g_object_unref(icon);
    }
    std::string data_dir = options_.web_data_dir.string();
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                        (data_dir + "/cache").c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(web_context_, kAssetScheme, &GtkApp::on_asset_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
    // Only our own pages may show our pages: a web page cannot frame or open them.
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, kAssetScheme);
    install_hook_position(web_context_);
    if (options_.automation && !options_.test_tls_certificate.empty()) {
      // Exactly this certificate, for exactly the loopback host; every other certificate error stays fatal.
      if (GTlsCertificate* cert =
              g_tls_certificate_new_from_file(options_.test_tls_certificate.c_str(), nullptr)) {
        webkit_web_context_allow_tls_certificate_for_host(web_context_, cert, "127.0.0.1");
        g_object_unref(cert);
      }
    }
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
    auto window =
        std::make_unique<GtkWindowImpl>(*this, config, web_context_, options_.automation, page_scripts_);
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

  Result<void> add_tray_icon(TrayIconConfig config) override {
    return add_tray_entry(*this, context_, std::move(config), trays_);
  }
  bool has_tray_icon(std::string_view id) override { return trays_.count(std::string(id)) != 0; }
  bool remove_tray_icon(std::string_view id) override {
    auto it = trays_.find(std::string(id));
    if (it == trays_.end()) return false;
    trays_.erase(it);
    return true;
  }

  TrayEntry* tray(std::string_view id) override {
    auto it = trays_.find(std::string(id));
    return it == trays_.end() ? nullptr : it->second.get();
  }

  // Called by windows.
  bool handle_call(const std::string& label, std::string& text, bool local_page,
                   std::shared_ptr<Responder> reply) override {
    Invocation inv;
    inv.window_label = label;
    inv.local_page = local_page;
    if (auto parsed = parse_call(text, inv, parts_.secret_calls); !parsed)
      return reply->reject(parsed.error().text), false;
    const bool secret = inv.carries_secret;
    if (secret) reply->carry_secret();
    route_call(*this, context_, parts_, std::move(inv), std::move(reply));
    return secret;
  }
  std::span<const std::string> frame_sources() const override { return context_.frame_sources; }
  void window_destroyed(const std::string& label) override {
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
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
        body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
    webkit_uri_scheme_response_set_status(response, answer.status,
                                          answer.status == 200 ? "OK" : "Internal Server Error");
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
                                        app->context_.identity.version_minor,
                                        app->context_.identity.version_patch);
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
    // After an installed update the program file is the new one: that is what starts.
    std::filesystem::path self = os::installed_executable();
    if (self.empty()) return;
    os::SpawnOptions options;
    options.stdin_null = false;
    options.new_session = true;
    options.extra_env[os::kRelaunchedFromVariable] = os::relaunch_marker();
    if (auto child = os::spawn({self.string()}, options); !child)
      std::fprintf(stderr, "could not restart: %s\n", child.error().text.c_str());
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

}  // namespace

std::unique_ptr<App> build_app(Builder::Parts parts, Context context, GtkOptions options) {
  return std::make_unique<GtkApp>(std::move(parts), std::move(context), std::move(options));
}

}  // namespace corvantis::shell::gtk
