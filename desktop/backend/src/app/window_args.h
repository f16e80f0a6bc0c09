#pragma once
// Argument kinds that only the window commands take.
#include <cstdint>
#include <vector>

#include "bridge/args.h"

namespace corvantis::app {

// One rounded rectangle of the HUD window's outline, as an array [x, y, width, height, diameter] or an
// object with those fields.
struct HudRegion {
  std::int32_t x = 0, y = 0, width = 0, height = 0, diameter = 0;
  bool operator==(const HudRegion&) const = default;
};

std::vector<HudRegion> read_hud_regions(bridge::ArgReader& args, const char* key);

}  // namespace corvantis::app
