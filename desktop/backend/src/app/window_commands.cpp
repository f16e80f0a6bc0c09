#include "app/window_commands.h"

namespace corvantis::app {

Outcome set_window_vibrancy(shell::Window&, const std::shared_ptr<WindowVibrancyState>&, bool) {
  return Outcome::unavailable("set_window_vibrancy");
}
Outcome set_window_orb_clip(shell::Window&, bool, std::uint32_t) { return Outcome::unavailable("set_window_orb_clip"); }
Outcome set_window_hud_clip(shell::Window&, const std::vector<bridge::HudRegion>&) {
  return Outcome::unavailable("set_window_hud_clip");
}
Outcome set_window_hud_frame(shell::Window&, bool) { return Outcome::unavailable("set_window_hud_frame"); }
Outcome set_keep_in_tray(shell::AppHandle&, bool, const std::string&, const std::string&, const std::string&) {
  return Outcome::unavailable("set_keep_in_tray");
}

}  // namespace corvantis::app
