#include "shell/gtk/alpha_shape.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#endif

namespace corvantis::shell::gtk {
namespace {

// How often the painted outline is read again: the page gives no word when what it paints changes
// (a bubble, the pill widening under the pointer), and a small snapshot is cheap.
constexpr guint kReshapeMs = 250;

struct AlphaShape {
  GtkWidget* window;
  WebKitWebView* view;
  WindowRegions* regions;
  GCancellable* cancel = g_cancellable_new();
  guint timer = 0;
  gulong composited_changed = 0;
  bool in_flight = false;
  // Whether the outline now on the window is one this set, so that a compositor's arrival removes only it.
  bool shaped = false;
};

#ifdef GDK_WINDOWING_X11
bool composited(GtkWidget* window) { return gdk_screen_is_composited(gtk_widget_get_screen(window)); }

// The window's bounding shape as X has it now, in device pixels.
cairo_region_t* current_shape(GtkWidget* window) {
  cairo_region_t* region = cairo_region_create();
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (!gdk) return region;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdk)),
                                          GDK_WINDOW_XID(gdk), ShapeBounding, &count, &ordering);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r{rects[i].x, rects[i].y, rects[i].width, rects[i].height};
    cairo_region_union_rectangle(region, &r);
  }
  if (rects) XFree(rects);
  return region;
}

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error) {
    // Cancelled: the window is gone, and so is `data`.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (cancelled) return;
  }
  auto* shape = static_cast<AlphaShape*>(data);
  shape->in_flight = false;
  if (!surface) return;
  // The outline in the snapshot's own pixels, which are the window's device pixels: more than half
  // opaque counts as painted.
  cairo_surface_set_device_scale(surface, 1, 1);
  cairo_region_t* painted = gdk_cairo_region_create_from_surface(surface);
  cairo_surface_destroy(surface);
  cairo_region_t* now = current_shape(shape->window);
  const bool same = cairo_region_equal(now, painted);
  cairo_region_destroy(now);
  if (same || composited(shape->window)) {
    cairo_region_destroy(painted);
    return;
  }
  if (shape->regions->set_window_region(painted))
    shape->shaped = true;
  else
    cairo_region_destroy(painted);
}

gboolean reshape(gpointer data) {
  auto* shape = static_cast<AlphaShape*>(data);
  if (shape->in_flight) return G_SOURCE_CONTINUE;
  shape->in_flight = true;
  webkit_web_view_get_snapshot(shape->view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, shape->cancel, &on_snapshot,
                               shape);
  return G_SOURCE_CONTINUE;
}

// Shapes while the window shows on a screen without a compositor; a compositor's arrival gives the
// window its whole rectangle back.
void follow(AlphaShape* shape) {
  const bool wanted = gtk_widget_get_mapped(shape->window) && !composited(shape->window);
  if (wanted && !shape->timer) {
    shape->timer = g_timeout_add(kReshapeMs, &reshape, shape);
    reshape(shape);
  } else if (!wanted && shape->timer) {
    g_source_remove(shape->timer);
    shape->timer = 0;
  }
  if (composited(shape->window) && shape->shaped) {
    shape->shaped = false;
    shape->regions->set_window_region(nullptr);
  }
}

void on_map_changed(GtkWidget*, gpointer data) { follow(static_cast<AlphaShape*>(data)); }
void on_composited_changed(GdkScreen*, gpointer data) { follow(static_cast<AlphaShape*>(data)); }

void on_destroy(GtkWidget*, gpointer data) {
  auto* shape = static_cast<AlphaShape*>(data);
  g_cancellable_cancel(shape->cancel);
  g_object_unref(shape->cancel);
  if (shape->timer) g_source_remove(shape->timer);
  g_signal_handler_disconnect(gtk_widget_get_screen(shape->window), shape->composited_changed);
  g_signal_handlers_disconnect_by_data(shape->window, shape);
  delete shape;
}
#endif

}  // namespace

void install_alpha_shape(GtkWidget* window, WebKitWebView* view, WindowRegions& regions) {
#ifdef GDK_WINDOWING_X11
  if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(window))) return;
  auto* shape = new AlphaShape{window, view, &regions};
  shape->composited_changed = g_signal_connect(gtk_widget_get_screen(window), "composited-changed",
                                               G_CALLBACK(&on_composited_changed), shape);
  g_signal_connect_after(window, "map", G_CALLBACK(&on_map_changed), shape);
  g_signal_connect(window, "unmap", G_CALLBACK(&on_map_changed), shape);
  g_signal_connect(window, "destroy", G_CALLBACK(&on_destroy), shape);
#else
  (void)window, (void)view, (void)regions;
#endif
}

}  // namespace corvantis::shell::gtk
