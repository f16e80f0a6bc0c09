#include "shell/gtk/gtk_regions.h"

#ifdef GDK_WINDOWING_X11
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvantis::shell::gtk {
namespace {

// X11 shape regions: coordinates are 16-bit there, so every region is clipped to that range, which also
// bounds the work of rasterising curves to rows of rectangles.
constexpr std::int64_t kShapeMin = -32768, kShapeMax = 32767;

int clip_coord(std::int64_t v) { return static_cast<int>(std::clamp(v, kShapeMin, kShapeMax)); }

cairo_region_t* rect_region(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  int x0 = clip_coord(l), y0 = clip_coord(t), x1 = clip_coord(r), y1 = clip_coord(b);
  if (x1 <= x0 || y1 <= y0) return cairo_region_create();
  cairo_rectangle_int_t rect{x0, y0, x1 - x0, y1 - y0};
  return cairo_region_create_rectangle(&rect);
}

// A rectangle whose corners are rounded by an ellipse ew x eh, as rows of rectangles (rows of equal width
// merged).
cairo_region_t* round_rect_region(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b,
                                  std::int64_t ew, std::int64_t eh) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  ew = std::min(std::abs(ew), r - l);
  eh = std::min(std::abs(eh), b - t);
  if (ew < 2 || eh < 2) return rect_region(l, t, r, b);
  cairo_region_t* region = cairo_region_create();
  const double a = ew / 2.0, bb = eh / 2.0;
  auto inset_at = [&](std::int64_t y) -> std::int64_t {
    double yc = static_cast<double>(y) + 0.5, dy = 0;
    if (yc < static_cast<double>(t) + bb)
      dy = static_cast<double>(t) + bb - yc;
    else if (yc > static_cast<double>(b) - bb)
      dy = yc - (static_cast<double>(b) - bb);
    if (dy <= 0) return 0;
    double f = std::max(0.0, 1.0 - (dy / bb) * (dy / bb));
    return static_cast<std::int64_t>(std::llround(a - a * std::sqrt(f)));
  };
  std::int64_t y_begin = std::max(t, kShapeMin), y_end = std::min(b, kShapeMax);
  std::int64_t run_start = y_begin, run_inset = y_begin < y_end ? inset_at(y_begin) : 0;
  auto flush = [&](std::int64_t y_stop) {
    int x0 = clip_coord(l + run_inset), x1 = clip_coord(r - run_inset);
    if (x1 > x0 && y_stop > run_start) {
      cairo_rectangle_int_t rect{x0, static_cast<int>(run_start), x1 - x0,
                                 static_cast<int>(y_stop - run_start)};
      cairo_region_union_rectangle(region, &rect);
    }
  };
  for (std::int64_t y = y_begin; y < y_end; ++y) {
    std::int64_t inset = inset_at(y);
    if (inset == run_inset) continue;
    flush(y);
    run_start = y, run_inset = inset;
  }
  flush(y_end);
  return region;
}

class GtkRegions : public WindowRegions {
 public:
  explicit GtkRegions(GtkWidget* window) : window_(window) {}
  Region create_rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
    return rect_region(l, t, r, b);
  }
  Region create_round_rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t ew,
                           std::int32_t eh) override {
    return round_rect_region(l, t, r, b, ew, eh);
  }
  Region create_ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
    return round_rect_region(l, t, r, b, std::int64_t(r) - l, std::int64_t(b) - t);
  }
  bool combine_union(Region dest, Region a, Region b) override {
    auto* d = static_cast<cairo_region_t*>(dest);
    cairo_region_t* sum = cairo_region_copy(static_cast<cairo_region_t*>(a));
    bool ok = cairo_region_union(sum, static_cast<cairo_region_t*>(b)) == CAIRO_STATUS_SUCCESS;
    if (ok) {
      cairo_rectangle_int_t none{0, 0, 0, 0};
      cairo_region_intersect_rectangle(d, &none);
      ok = cairo_region_union(d, sum) == CAIRO_STATUS_SUCCESS;
    }
    cairo_region_destroy(sum);
    return ok;
  }
  void destroy(Region region) override {
    if (region) cairo_region_destroy(static_cast<cairo_region_t*>(region));
  }
  bool set_window_region(Region region) override {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!gdk || !gdk_display_supports_shapes(gdk_window_get_display(gdk))) return false;
    auto* r = static_cast<cairo_region_t*>(region);
    // The outline decides both what is drawn and where the pointer reaches the window. On X11 it goes to the
    // window as its shape directly, in the device pixels the caller gave: GDK keeps a toplevel's shape to
    // itself until it is resized.
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(gdk)) {
      Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdk));
      ::Window xid = GDK_WINDOW_XID(gdk);
      if (r) {
        std::vector<XRectangle> rects;
        for (int i = 0, n = cairo_region_num_rectangles(r); i < n; ++i) {
          cairo_rectangle_int_t rect;
          cairo_region_get_rectangle(r, i, &rect);
          rects.push_back({static_cast<short>(rect.x), static_cast<short>(rect.y),
                           static_cast<unsigned short>(rect.width),
                           static_cast<unsigned short>(rect.height)});
        }
        for (int kind : {ShapeBounding, ShapeInput})
          XShapeCombineRectangles(display, xid, kind, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                  ShapeSet, YXBanded);
      } else {
        for (int kind : {ShapeBounding, ShapeInput}) XShapeCombineMask(display, xid, kind, 0, 0, 0, ShapeSet);
      }
    } else
#endif
    {
      // GDK itself takes its scaled units: physical pixels are divided by the scale factor.
      cairo_region_t* shape = r;
      int scale = gdk_window_get_scale_factor(gdk);
      if (r && scale > 1) {
        shape = cairo_region_create();
        for (int i = 0, n = cairo_region_num_rectangles(r); i < n; ++i) {
          cairo_rectangle_int_t rect;
          cairo_region_get_rectangle(r, i, &rect);
          rect = {rect.x / scale, rect.y / scale, std::max(1, rect.width / scale),
                  std::max(1, rect.height / scale)};
          cairo_region_union_rectangle(shape, &rect);
        }
      }
      gdk_window_shape_combine_region(gdk, shape, 0, 0);
      gdk_window_input_shape_combine_region(gdk, shape, 0, 0);
      if (shape != r) cairo_region_destroy(shape);
    }
    gtk_widget_queue_draw(window_);
    if (r) cairo_region_destroy(r);  // GDK keeps its own copy: the window owns the outline now
    return true;
  }

 private:
  GtkWidget* window_;
};

}  // namespace

std::unique_ptr<WindowRegions> make_window_regions(GtkWidget* window) {
  return std::make_unique<GtkRegions>(window);
}

}  // namespace corvantis::shell::gtk
