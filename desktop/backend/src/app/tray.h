#pragma once
// The program's one tray icon, kept while keep-in-tray is on: an open item, a quit item, and a left click
// that brings the main window back.

#include <string>
#include <string_view>

#include "shell/shell.h"

namespace corvantis::app {

inline constexpr const char* kTrayId = "main-tray";
inline constexpr const char* kTrayOpenItem = "tray-open";
inline constexpr const char* kTrayQuitItem = "tray-quit";
inline constexpr std::size_t kTrayLabelMax = 40;

// Trims Unicode white space from both ends; empty gives the fallback, else the first 40 characters
// (Unicode scalar values) of what is left.
std::string tray_label(std::string_view text, std::string_view fallback);

void handle_tray_icon_click(shell::AppHandle& app, const shell::TrayEvent& event);
void handle_tray_menu(shell::AppHandle& app, const std::string& item_id);

}  // namespace corvantis::app
