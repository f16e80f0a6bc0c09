// The reference for the start-up benchmark: a bare WebKitGTK window of the same size loading the same
// built page straight from disk, with automation allowed so that the same driver can measure it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

static std::string g_root;
static WebKitWebView* g_view;

static void on_request(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  if (auto q = path.find('?'); q != std::string::npos) path.resize(q);
  gchar* data = nullptr;
  gsize size = 0;
  if (!g_file_get_contents((g_root + path).c_str(), &data, &size, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* type = g_str_has_suffix(path.c_str(), ".js")    ? "text/javascript"
                     : g_str_has_suffix(path.c_str(), ".css") ? "text/css"
                     : g_str_has_suffix(path.c_str(), ".svg") ? "image/svg+xml"
                                                              : "text/html";
  GInputStream* stream = g_memory_input_stream_new_from_data(data, size, g_free);
  webkit_uri_scheme_request_finish(request, stream, size, type);
  g_object_unref(stream);
}

// The reference for the bridge benchmark: the same kind of handler, answering with the message itself.
static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

// The least any handler that acts on a message does through the toolkit: read its text and answer with a
// new value. The echo above does neither, so the two apart show what those two steps cost by themselves.
static gboolean on_message_read(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer) {
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "not a string");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(text);
  return TRUE;
}

static WebKitWebView* on_create_view(WebKitAutomationSession*, gpointer) { return g_view; }

static void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), nullptr);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  g_root = argv[1];
  const bool read_and_answer = argc > 2 && std::string(argv[2]) == "--read-and-answer";
  // The second reference of the start-up benchmark: the same bare window with what the program's main
  // window asks of the toolkit before its page can start: no title bar and a see-through window (its
  // rounded corners and shadow), its web data kept in a folder of its own (the sign-in), and media
  // capture allowed (voice).
  const bool window_traits = argc > 2 && std::string(argv[2]) == "--window-traits";
  gtk_init(&argc, &argv);
  WebKitWebContext* context = nullptr;
  if (window_traits) {
    std::string data = std::string(g_get_user_data_dir()) + "/bare-webview-traits/webview";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", (data + "/cache").c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
  } else {
    context = webkit_web_context_new();
  }
  webkit_web_context_register_uri_scheme(context, "bare", on_request, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");
  bool automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation), nullptr);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1225, 875);
  if (window_traits) {
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
      gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "corvantis", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::corvantis",
                   read_and_answer ? G_CALLBACK(on_message_read) : G_CALLBACK(on_message), nullptr);
  g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                        "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  if (window_traits) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(g_view, &clear);
    webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(g_view), TRUE);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(g_view, "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
