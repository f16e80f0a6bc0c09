#pragma once
// Resize edges of a window without a system frame: a thin band along its border where the pointer shows a
// resize cursor and a press of the primary button hands the resize to the window manager.

#include <gtk/gtk.h>

#include <optional>

namespace corvantis::shell::gtk {

// How wide the band is, in logical pixels.
inline constexpr int kResizeBand = 6;

// The edge or corner under (x, y) of a window `width` x `height`; nothing inside. Corners take a band's
// width of their two sides.
std::optional<GdkWindowEdge> resize_edge_at(double x, double y, int width, int height,
                                            int band = kResizeBand);

// Watches `surface` (the widget that covers the window: its web view) for presses and moves in the band of
// `window`. The band is there only while the window is resizable and neither maximized nor fullscreen.
void install_resize_edges(GtkWindow* window, GtkWidget* surface);

}  // namespace corvantis::shell::gtk
