#include "app/window_commands.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "app/tray.h"
#include "config/app_config.h"
#include "shell/test_hooks.h"

namespace corvantis::app {
namespace {

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

// The calling window's region calls, or the shell's error text.
Result<shell::WindowRegions*> regions_of(shell::Window& window) {
  if (auto ready = window.native_handle_ready(); !ready) return fail(ready.error());
  if (shell::WindowRegions* regions = window.regions()) return regions;
  return fail(shell::kNoNativeHandle, shell::kNoNativeHandleCode);
}

Result<shell::WindowEffects*> effects_of(shell::Window& window) {
  if (auto ready = window.native_handle_ready(); !ready) return fail(ready.error());
  if (shell::WindowEffects* effects = window.effects()) return effects;
  return fail(shell::kNoNativeHandle, shell::kNoNativeHandleCode);
}

// Frame attributes of the system's window manager, by their numbers there.
constexpr std::uint32_t kBorderColorAttribute = 34;
constexpr std::uint32_t kCornerPreferenceAttribute = 33;
constexpr std::uint32_t kColorNone = 0xFFFFFFFE, kColorDefault = 0xFFFFFFFF;
constexpr std::uint32_t kCornersSquare = 1, kCornersDefault = 0;

}  // namespace

Outcome set_window_vibrancy(shell::Window& window, const std::shared_ptr<WindowVibrancyState>& state,
                            bool enabled) {
  // The flag is stored first and stays, whatever the backdrop call does: the main window's next focus
  // follows it.
  state->set(enabled);
  Result<shell::WindowEffects*> effects = effects_of(window);
  if (!effects) return fail(effects.error());
  auto done = enabled
                  ? (*effects)->apply_acrylic(kAcrylicTint.r, kAcrylicTint.g, kAcrylicTint.b, kAcrylicTint.a)
                  : (*effects)->clear_acrylic();
  if (!done) return fail(done.error());
  return Outcome::ok();
}

Outcome set_window_orb_clip(shell::Window& window, bool enabled, std::uint32_t size) {
  Result<shell::WindowRegions*> found = regions_of(window);
  if (!found) return fail(found.error());
  shell::WindowRegions* regions = *found;
  if (!enabled) {
    regions->set_window_region(nullptr);
    return Outcome::ok();
  }
  // A size beyond the signed range keeps the largest circle instead of wrapping to a negative one.
  std::int32_t s = size == 0
                       ? 1
                       : static_cast<std::int32_t>(std::min<std::uint32_t>(
                             size, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
  shell::WindowRegions::Region ellipse = regions->create_ellipse(0, 0, s, s);
  if (!ellipse) return Outcome::fail("CreateEllipticRgn failed");
  if (!regions->set_window_region(ellipse)) {
    regions->destroy(ellipse);
    return Outcome::fail("Could not apply the Orb window region");
  }
  return Outcome::ok();
}

Outcome set_window_hud_clip(shell::Window& window, const std::vector<HudRegion>& records) {
  Result<shell::WindowRegions*> found = regions_of(window);
  if (!found) return fail(found.error());
  shell::WindowRegions* regions = *found;
  if (records.empty()) {
    regions->set_window_region(nullptr);
    return Outcome::ok();
  }
  shell::WindowRegions::Region base = regions->create_rect(0, 0, 0, 0);
  if (!base) return Outcome::fail("Could not create the Orb window region");
  for (const auto& r : records) {
    std::int32_t right = saturating_add(r.x, r.width), bottom = saturating_add(r.y, r.height);
    shell::WindowRegions::Region rounded =
        regions->create_round_rect(r.x, r.y, right, bottom, r.diameter, r.diameter);
    if (!rounded) {
      regions->destroy(base);
      return Outcome::fail("Could not create an Orb surface");
    }
    bool combined = regions->combine_union(base, base, rounded);
    regions->destroy(rounded);
    if (!combined) {
      regions->destroy(base);
      return Outcome::fail("Could not combine the Orb surfaces");
    }
  }
  if (!regions->set_window_region(base)) {
    regions->destroy(base);
    return Outcome::fail("Could not apply the Orb window region");
  }
  return Outcome::ok();
}

Outcome set_window_hud_frame(shell::Window& window, bool extend) {
  Result<shell::WindowEffects*> effects = effects_of(window);
  if (!effects) return fail(effects.error());
  if (auto extended = (*effects)->extend_frame_into_client_area(0, 0, 0, 0); !extended)
    return fail(extended.error());
  (*effects)->set_frame_attribute(kBorderColorAttribute, extend ? kColorNone : kColorDefault);
  (*effects)->set_frame_attribute(kCornerPreferenceAttribute, extend ? kCornersSquare : kCornersDefault);
  return Outcome::ok();
}

namespace {

Outcome apply_keep_in_tray(shell::AppHandle& app, bool enabled, const std::string& open_label,
                           const std::string& quit_label, const std::string& tooltip) {
  // Stored first: it holds even when the icon cannot be made.
  app.state().get<KeepInTray>()->value.store(enabled);
  if (!enabled) {
    app.remove_tray_icon(kTrayId);
    return Outcome::ok();
  }
  if (app.has_tray_icon(kTrayId)) return Outcome::ok();
  shell::TrayIconConfig icon;
  icon.id = kTrayId;
  icon.menu = {{kTrayOpenItem, tray_label(open_label, "Open"), true, ""},
               {kTrayQuitItem, tray_label(quit_label, "Quit"), true, ""}};
  icon.tooltip = tray_label(tooltip, config::kProductName);
  icon.menu_on_left_click = false;
  icon.use_default_window_icon = true;
  icon.on_menu = handle_tray_menu;
  icon.on_event = handle_tray_icon_click;
  if (auto added = app.add_tray_icon(std::move(icon)); !added) return fail(added.error());
  return Outcome::ok();
}

}  // namespace

Outcome set_keep_in_tray(shell::AppHandle& app, bool enabled, const std::string& open_label,
                         const std::string& quit_label, const std::string& tooltip) {
  Outcome outcome = apply_keep_in_tray(app, enabled, open_label, quit_label, tooltip);
  // Sessions of the real program under test see what the page asked for and what the tray holds.
  if (auto hooks = shell::active_test_hooks()) {
    hooks->log(Json{
        {"operation", "keep_in_tray"},
        {"arguments",
         {{"enabled", enabled}, {"openLabel", open_label}, {"quitLabel", quit_label}, {"tooltip", tooltip}}},
        {"keep_in_tray", app.state().get<KeepInTray>()->value.load()},
        {"tray_icon", app.has_tray_icon(kTrayId)}});
  }
  return outcome;
}

}  // namespace corvantis::app
