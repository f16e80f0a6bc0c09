#include "shell/gtk/page_file_chooser.h"

#include <string>
#include <vector>

#include "shell/json.h"
#include "shell/services/open_dialog.h"
#include "shell/test_hooks.h"

namespace corvantis::shell::gtk {
namespace {

// The accept attributes and chooser titles of the page's file inputs, in document order (the input being
// opened is among them: the page adds it to the document before it clicks it).
constexpr const char kReadAccepts[] =
    "JSON.stringify(Array.from(document.querySelectorAll('input[type=file]'), "
    "(i) => [i.accept, i.getAttribute('data-chooser-title') || '']))";

std::vector<std::string> requested_mime_types(WebKitFileChooserRequest* request) {
  std::vector<std::string> out;
  if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request))
    for (const gchar* const* t = types; *t; ++t) out.emplace_back(*t);
  return out;
}

std::vector<PageFileInput> inputs_from(const std::string& text) {
  std::vector<PageFileInput> out;
  Json list = Json::parse(text, nullptr, false);
  if (!list.is_array()) return out;
  for (const Json& a : list)
    if (a.is_array() && a.size() == 2 && a[0].is_string() && a[1].is_string())
      out.push_back({a[0].get<std::string>(), a[1].get<std::string>()});
  return out;
}

// A path, a list of paths, or anything else for a cancel.
void answer(WebKitFileChooserRequest* request, const Json& chosen) {
  std::vector<std::string> paths;
  if (chosen.is_string()) paths.push_back(chosen.get<std::string>());
  if (chosen.is_array())
    for (const Json& p : chosen)
      if (p.is_string()) paths.push_back(p.get<std::string>());
  if (paths.empty()) return webkit_file_chooser_request_cancel(request);
  if (!webkit_file_chooser_request_get_select_multiple(request)) paths.resize(1);
  std::vector<const gchar*> argv;
  for (const std::string& p : paths) argv.push_back(p.c_str());
  argv.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, argv.data());
}

void choose(WebKitWebView* view, WebKitFileChooserRequest* request,
            const std::vector<PageFileInput>& inputs) {
  const PageAccept accept = pick_page_accept(inputs, requested_mime_types(request));
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  if (auto hooks = active_test_hooks()) {
    Json arguments{
        {"title", accept.title}, {"multiple", multiple}, {"filters", page_chooser_filters(accept)}};
    answer(request, hooks->answer("dialog.file_input", arguments, ""));
    g_object_unref(request);
    return;
  }
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
  run_open_chooser(make_page_chooser(accept, multiple, parent), true, [request](Json chosen) {
    answer(request, chosen);
    g_object_unref(request);
  });
}

void on_accepts_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  auto* view = WEBKIT_WEB_VIEW(source);
  std::vector<PageFileInput> inputs;
  GError* error = nullptr;
  // A page that cannot be read (it navigated away meanwhile) leaves the MIME types the web view gave.
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &error)) {
    if (jsc_value_is_string(value)) {
      gchar* text = jsc_value_to_string(value);
      inputs = inputs_from(text ? text : "");
      g_free(text);
    }
    g_object_unref(value);
  }
  if (error) g_error_free(error);
  choose(view, request, inputs);
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  g_object_ref(request);
  webkit_web_view_evaluate_javascript(view, kReadAccepts, -1, nullptr, nullptr, nullptr, &on_accepts_read,
                                      request);
  return TRUE;
}

}  // namespace

void install_page_file_chooser(WebKitWebView* view) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(&on_run_file_chooser), nullptr);
}

}  // namespace corvantis::shell::gtk
