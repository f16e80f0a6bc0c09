// The resize band of a window without a system frame: which edge or corner a point of the window is on.
#include <gtest/gtest.h>

#include "shell/gtk/resize_edges.h"

using corvantis::shell::gtk::resize_edge_at;

TEST(ResizeEdges, BandAlongTheBorderCornersFirstNothingInsideOrOutside) {
  struct Case {
    double x, y;
    std::optional<GdkWindowEdge> edge;
  };
  const int w = 400, h = 300, band = 6;
  const Case cases[] = {
      {0, 0, GDK_WINDOW_EDGE_NORTH_WEST},
      {399, 0, GDK_WINDOW_EDGE_NORTH_EAST},
      {0, 299, GDK_WINDOW_EDGE_SOUTH_WEST},
      {399.5, 299.5, GDK_WINDOW_EDGE_SOUTH_EAST},
      {200, 0, GDK_WINDOW_EDGE_NORTH},
      {200, 5.9, GDK_WINDOW_EDGE_NORTH},
      {200, 6, std::nullopt},
      {200, 294, GDK_WINDOW_EDGE_SOUTH},
      {0, 150, GDK_WINDOW_EDGE_WEST},
      {394, 150, GDK_WINDOW_EDGE_EAST},
      {393.9, 150, std::nullopt},
      {200, 150, std::nullopt},
      {-1, 150, std::nullopt},
      {400, 150, std::nullopt},
      {200, 300, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resize_edge_at(c.x, c.y, w, h, band), c.edge) << c.x << "," << c.y;
  EXPECT_EQ(resize_edge_at(0, 0, 0, 0, band), std::nullopt);
  // A window narrower than two bands: the left band wins.
  EXPECT_EQ(resize_edge_at(5, 150, 8, 300, band), GDK_WINDOW_EDGE_WEST);
}
