#pragma once
// A GTK window's outline: the X11 shape of the window, or GDK's own shape on other displays.
#include <gtk/gtk.h>

#include <memory>

#include "shell/shell.h"

namespace corvantis::shell::gtk {

std::unique_ptr<WindowRegions> make_window_regions(GtkWidget* window);

}  // namespace corvantis::shell::gtk
