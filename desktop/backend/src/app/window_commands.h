#pragma once
// Commands that change the calling window's looks, and the tray.
#include <memory>
#include <string>
#include <vector>

#include "app/states.h"
#include "app/window_args.h"
#include "bridge/outcome.h"
#include "shell/shell.h"

namespace corvantis::app {

Outcome set_window_vibrancy(shell::Window& window, const std::shared_ptr<WindowVibrancyState>& state,
                            bool enabled);
Outcome set_window_orb_clip(shell::Window& window, bool enabled, std::uint32_t size);
Outcome set_window_hud_clip(shell::Window& window, const std::vector<HudRegion>& regions);
Outcome set_window_hud_frame(shell::Window& window, bool extend);
Outcome set_keep_in_tray(shell::AppHandle& app, bool enabled, const std::string& open_label,
                         const std::string& quit_label, const std::string& tooltip);

}  // namespace corvantis::app
