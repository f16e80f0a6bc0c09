#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/states.h"
#include "shell/shell.h"

namespace corvantis::app {

// Restores, shows and focuses the main window; failures are ignored.
void show_main_window(shell::AppHandle& app);
void close_orb_window(shell::AppHandle& app);

void on_main_window_event(shell::Window& window, shell::AppHandle& app,
                          const std::shared_ptr<WindowVibrancyState>& vibrancy,
                          const shell::WindowEvent& event);

void on_second_instance(shell::AppHandle& app, std::vector<std::string> args, std::string cwd);

}  // namespace corvantis::app
