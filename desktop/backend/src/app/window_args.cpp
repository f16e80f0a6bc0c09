#include "app/window_args.h"

#include <optional>
#include <string>

namespace corvantis::app {
namespace {

using bridge::i32_of;
using bridge::invalid_type;

std::optional<HudRegion> hud_region_of(const Json& v, std::string& reason) {
  static const char* const fields[] = {"x", "y", "width", "height", "diameter"};
  std::int32_t values[5] = {};
  if (v.is_array()) {
    if (v.size() != 5)
      return reason =
                 "invalid length " + std::to_string(v.size()) + ", expected struct HudRegion with 5 elements",
             std::nullopt;
    for (std::size_t i = 0; i < 5; ++i) {
      auto n = i32_of(v[i], reason);
      if (!n) return std::nullopt;
      values[i] = *n;
    }
  } else if (v.is_object()) {
    for (std::size_t i = 0; i < 5; ++i) {
      auto it = v.find(fields[i]);
      if (it == v.end()) return reason = std::string("missing field `") + fields[i] + "`", std::nullopt;
      auto n = i32_of(*it, reason);
      if (!n) return std::nullopt;
      values[i] = *n;
    }
  } else {
    return reason = invalid_type(v, "struct HudRegion"), std::nullopt;
  }
  return HudRegion{values[0], values[1], values[2], values[3], values[4]};
}

}  // namespace

std::vector<HudRegion> read_hud_regions(bridge::ArgReader& args, const char* key) {
  return args.required<std::vector<HudRegion>>(key, [](const Json& v, std::string& reason) {
    if (!v.is_array()) return reason = invalid_type(v, "a sequence"), std::optional<std::vector<HudRegion>>();
    std::vector<HudRegion> regions;
    for (const auto& item : v) {
      auto r = hud_region_of(item, reason);
      if (!r) return std::optional<std::vector<HudRegion>>();
      regions.push_back(*r);
    }
    return std::optional(std::move(regions));
  });
}

}  // namespace corvantis::app
