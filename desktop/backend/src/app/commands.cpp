// The window commands, which act on the calling window, and the tray.
#include "app/commands.h"

#include "app/window_args.h"
#include "app/window_commands.h"

namespace corvantis::app {
namespace {

using bridge::ArgReader;
using bridge::Caller;

constexpr std::string_view kWindowLooks = "allow-set-window-vibrancy";

// The window whose page sent the call; it may have closed since.
template <typename Body>
Outcome on_calling_window(const Caller& caller, Body&& body) {
  shell::Window* window = caller.app.get_window(caller.window_label);
  if (!window) return Outcome::fail("the calling window " + caller.window_label + " is gone");
  return body(*window);
}

struct SetWindowVibrancy {
  bool enabled;
  static SetWindowVibrancy read(ArgReader& a) { return {a.boolean("enabled")}; }
  Outcome run(const Caller& c) const {
    return on_calling_window(c, [&](shell::Window& w) {
      return set_window_vibrancy(w, c.app.state().get<WindowVibrancyState>(), enabled);
    });
  }
};

struct SetWindowOrbClip {
  bool enabled;
  std::uint32_t size;
  static SetWindowOrbClip read(ArgReader& a) { return {a.boolean("enabled"), a.u32("size")}; }
  Outcome run(const Caller& c) const {
    return on_calling_window(c, [&](shell::Window& w) { return set_window_orb_clip(w, enabled, size); });
  }
};

struct SetWindowHudClip {
  std::vector<HudRegion> regions;
  static SetWindowHudClip read(ArgReader& a) { return {read_hud_regions(a, "regions")}; }
  Outcome run(const Caller& c) const {
    return on_calling_window(c, [&](shell::Window& w) { return set_window_hud_clip(w, regions); });
  }
};

struct SetWindowHudFrame {
  bool extend;
  static SetWindowHudFrame read(ArgReader& a) { return {a.boolean("extend")}; }
  Outcome run(const Caller& c) const {
    return on_calling_window(c, [&](shell::Window& w) { return set_window_hud_frame(w, extend); });
  }
};

struct SetKeepInTray {
  bool enabled;
  std::string open_label, quit_label, tooltip;
  static SetKeepInTray read(ArgReader& a) {
    return {a.boolean("enabled"), a.text("openLabel"), a.text("quitLabel"), a.text("tooltip")};
  }
  Outcome run(const Caller& c) const {
    return set_keep_in_tray(c.app, enabled, open_label, quit_label, tooltip);
  }
};

}  // namespace

void add_commands(bridge::CommandTable& table) {
  using bridge::window_command;
  table.add(window_command<SetWindowVibrancy>("set_window_vibrancy", kWindowLooks));
  table.add(window_command<SetWindowOrbClip>("set_window_orb_clip", kWindowLooks));
  table.add(window_command<SetWindowHudClip>("set_window_hud_clip", kWindowLooks));
  table.add(window_command<SetWindowHudFrame>("set_window_hud_frame", kWindowLooks));
  table.add(window_command<SetKeepInTray>("set_keep_in_tray", "allow-desktop-runtime"));
}

}  // namespace corvantis::app
