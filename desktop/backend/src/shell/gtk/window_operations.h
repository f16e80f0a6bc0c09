#pragma once
// The window and web-view operations of the shell that act on one GTK window: queries of its state and
// place, maximize and minimize, and the settings a page may change. Positions and sizes are physical
// pixels, as the page gets them with the window's scale factor.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/shell.h"

namespace corvantis::shell::gtk {

// What GTK does not keep for a window.
struct WindowTraits {
  bool maximizable = true;
  bool minimizable = true;
  bool devtools = false;
  bool always_on_top = false;
};

// Answers `op` for the window and returns true, or returns false for an operation it does not know.
bool answer_window_operation(GtkWindow* window, WebKitWebView* view, WindowTraits& traits,
                             std::string_view op, const Json& args, Responder& reply);

}  // namespace corvantis::shell::gtk
