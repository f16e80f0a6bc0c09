#include "shell/gtk/resize_edges.h"

namespace corvantis::shell::gtk {
namespace {

bool band_active(GtkWindow* window) {
  if (!gtk_window_get_resizable(window) || gtk_window_get_decorated(window)) return false;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return false;
  auto state = gdk_window_get_state(gdk);
  return !(state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN));
}

// The edge under a pointer event of `surface`, in the window's own coordinates.
std::optional<GdkWindowEdge> edge_of(GtkWindow* window, GtkWidget* surface, double x, double y) {
  if (!band_active(window)) return std::nullopt;
  int wx = 0, wy = 0;
  gtk_widget_translate_coordinates(surface, GTK_WIDGET(window), 0, 0, &wx, &wy);
  return resize_edge_at(x + wx, y + wy, gtk_widget_get_allocated_width(GTK_WIDGET(window)),
                        gtk_widget_get_allocated_height(GTK_WIDGET(window)));
}

const char* cursor_name(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH:
      return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_WINDOW_EDGE_WEST:
      return "w-resize";
    case GDK_WINDOW_EDGE_EAST:
      return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH:
      return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      return "se-resize";
  }
  return "default";
}

gboolean on_edge_press(GtkWidget* surface, GdkEventButton* event, gpointer window) {
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
  auto edge = edge_of(GTK_WINDOW(window), surface, event->x, event->y);
  if (!edge) return FALSE;
  gtk_window_begin_resize_drag(GTK_WINDOW(window), *edge, static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                               event->time);
  return TRUE;  // the page does not see a press that resizes its window
}

gboolean on_edge_motion(GtkWidget* surface, GdkEventMotion* event, gpointer window) {
  auto edge = edge_of(GTK_WINDOW(window), surface, event->x, event->y);
  if (!edge) return FALSE;  // the page sets its own cursor
  if (GdkWindow* gdk = gtk_widget_get_window(surface)) {
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(surface), cursor_name(*edge));
    gdk_window_set_cursor(gdk, cursor);
    if (cursor) g_object_unref(cursor);
  }
  return TRUE;
}

}  // namespace

std::optional<GdkWindowEdge> resize_edge_at(double x, double y, int width, int height, int band) {
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  bool west = x < band, east = x >= width - band, north = y < band, south = y >= height - band;
  if (north && west) return GDK_WINDOW_EDGE_NORTH_WEST;
  if (north && east) return GDK_WINDOW_EDGE_NORTH_EAST;
  if (south && west) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (south && east) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (north) return GDK_WINDOW_EDGE_NORTH;
  if (south) return GDK_WINDOW_EDGE_SOUTH;
  if (west) return GDK_WINDOW_EDGE_WEST;
  if (east) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

void install_resize_edges(GtkWindow* window, GtkWidget* surface) {
  gtk_widget_add_events(surface, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
  // Connected ahead of the web view's own handlers: a press in the band never reaches the page.
  g_signal_connect(surface, "button-press-event", G_CALLBACK(on_edge_press), window);
  g_signal_connect(surface, "motion-notify-event", G_CALLBACK(on_edge_motion), window);
}

}  // namespace corvantis::shell::gtk
