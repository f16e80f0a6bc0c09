#pragma once
// The GTK 3 + WebKitGTK 4.1 backend of the shell.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/builder.h"

namespace corvantis::shell::gtk {

// The program's own origin. Web storage belongs to it, so it never changes between runs or versions.
inline constexpr const char* kAssetScheme = "corvantis-app";
inline constexpr const char* kAssetOrigin = "corvantis-app://localhost";

struct GtkOptions {
  std::filesystem::path web_data_dir;  // local storage, IndexedDB: shared by every window, kept across runs
  bool automation = false;             // let a WebDriver session drive the windows (end-to-end tests)
  // A test session's own certificate (a PEM file) that the web view accepts for the loopback host of the
  // service stand-in's hosted sign-in pages. Used only together with `automation`.
  std::filesystem::path test_tls_certificate;
};

std::unique_ptr<App> build_app(Builder::Parts parts, Context context, GtkOptions options);

// What a tray icon of a GTK application shows, and pointer input for it: tests have no notification area
// to click in.
struct TrayProbe {
  bool exists = false;
  std::string tooltip;
  std::vector<std::string> items;
  bool menu_visible = false;
  bool has_image = false;
};
TrayProbe probe_tray(AppHandle& app, std::string_view id);
enum class TrayPress { Press, Double, Release };
bool press_tray_button(AppHandle& app, std::string_view id, int button, TrayPress press);

}  // namespace corvantis::shell::gtk
