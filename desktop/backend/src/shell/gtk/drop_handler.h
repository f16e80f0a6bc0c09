#pragma once
// Files dropped on a window from outside are taken by the shell, not by the page: the page learns of
// them only as a "shell:drag-drop" event with their paths.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace corvantis::shell::gtk {

using DropCallback = std::function<void(std::vector<std::string> paths, int x, int y)>;

// The callback is kept alive with the widget.
void install_drop_handler(GtkWidget* view, DropCallback on_drop);

}  // namespace corvantis::shell::gtk
