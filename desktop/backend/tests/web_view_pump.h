#pragma once
// For tests that run a real GTK application: turning its main loop until something holds, and a page's
// answer to a script.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace corvantis::testing_support {

// Turns the loop until `done` holds or the time is up.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The page's answer to a script, as text; empty when it fails or does not come.
inline std::string page_eval(WebKitWebView* view, const std::string& script) {
  struct Wait {
    bool done = false;
    std::string text;
  } wait;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
          char* s = jsc_value_to_string(value);
          w->text = s ? s : "";
          g_free(s);
          g_object_unref(value);
        }
        w->done = true;
      },
      &wait);
  pump_until([&] { return wait.done; }, std::chrono::seconds(20));
  return wait.text;
}

}  // namespace corvantis::testing_support
