#include "app/main_window.h"

#include "app/backdrop.h"
#include "config/app_config.h"
#include "integrations/mcp_host.h"

namespace corvantis::app {

void show_main_window(shell::AppHandle& app) {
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
                          const std::shared_ptr<WindowVibrancyState>& vibrancy, const shell::WindowEvent& event) {
  switch (event.kind) {
    case shell::WindowEventKind::CloseRequested:
      if (app.state().get<KeepInTray>()->value.load()) {
        if (event.prevent_close) *event.prevent_close = true;
        window.hide();
      } else {
        close_orb_window(app);
      }
      break;
    case shell::WindowEventKind::Destroyed:
      close_orb_window(app);
      integrations::shutdown_mcp_host(app);
      break;
    case shell::WindowEventKind::Focused:
      if (vibrancy->get()) apply_acrylic(window, kAcrylicTint);
      break;
    default:
      break;
  }
}

void on_second_instance(shell::AppHandle& app, std::vector<std::string>, std::string) { show_main_window(app); }

}  // namespace corvantis::app
