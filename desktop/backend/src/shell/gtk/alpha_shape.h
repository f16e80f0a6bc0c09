#pragma once
// A floating transparent window on an X screen without a compositing manager: nothing blends its
// unpainted pixels with what lies under it, so they show as an opaque box. There the window is shaped to
// what its page paints, and follows it as the page changes; with a compositor nothing is done.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/shell.h"

namespace corvantis::shell::gtk {

// Watches the window for as long as it lives; `regions` sets its outline and must outlive it.
void install_alpha_shape(GtkWidget* window, WebKitWebView* view, WindowRegions& regions);

}  // namespace corvantis::shell::gtk
