#include "app/main_window.h"

#include "app/backdrop.h"
#include "config/app_config.h"
#include "integrations/mcp_host.h"
#include "shell/services/deep_link.h"

namespace corvantis::app {

void show_main_window(shell::AppHandle& app) {
  // Each step is tried even when the one before failed.
  if (shell::Window* w = app.get_window(config::kMainWindowLabel)) {
    w->unminimize();
    w->show();
    w->focus();
  }
}

void close_orb_window(shell::AppHandle& app) {
  if (shell::Window* orb = app.get_window(config::kOrbWindowLabel)) orb->close();
}

void on_main_window_event(shell::Window& window, shell::AppHandle& app,
                          const std::shared_ptr<WindowVibrancyState>& vibrancy,
                          const shell::WindowEvent& event) {
  switch (event.kind) {
    case shell::WindowEventKind::CloseRequested: {
      // Keep-in-tray keeps the program (and its page, and the orb window) alive behind the tray icon.
      auto keep = app.state().try_get<KeepInTray>();
      if (keep && keep->value.load()) {
        if (event.prevent_close) *event.prevent_close = true;
        window.hide();
      }
      break;
    }
    case shell::WindowEventKind::Destroyed:
      close_orb_window(app);
      integrations::shutdown_mcp_host(app);
      break;
    case shell::WindowEventKind::Focused:
      // Read under the lock, applied after it is released.
      if (vibrancy->get()) apply_acrylic(window, kAcrylicTint);
      break;
    default:
      break;
  }
}

void on_second_instance(shell::AppHandle& app, std::vector<std::string> args, std::string) {
  if (auto links = app.state().try_get<shell::DeepLinks>()) links->hand_over(app, args);
  show_main_window(app);
}

}  // namespace corvantis::app
