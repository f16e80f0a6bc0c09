#include "shell/gtk/drop_handler.h"

namespace corvantis::shell::gtk {
namespace {

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

// Drags from outside the program that carry files; drags inside the page stay the page's own.
bool is_external_file_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context)) return false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
  return false;
}

gboolean on_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_external_file_drag(context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;  // WebKit's own handler does not run: the page sees no drag
}

gboolean on_drop_signal(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_external_file_drag(context)) return FALSE;
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint,
             guint time, gpointer user) {
  if (!is_external_file_drag(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** u = uris; *u; ++u) {
      if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (!paths.empty()) (*static_cast<DropCallback*>(user))(std::move(paths), x, y);
}

}  // namespace

void install_drop_handler(GtkWidget* view, DropCallback on_drop) {
  auto* callback = new DropCallback(std::move(on_drop));
  g_object_set_data_full(G_OBJECT(view), "corvantis-drop-callback", callback,
                         [](gpointer p) { delete static_cast<DropCallback*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(&on_drop_signal), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), callback);
}

}  // namespace corvantis::shell::gtk
