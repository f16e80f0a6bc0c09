#pragma once
// The GTK 3 + WebKitGTK 4.1 backend of the shell.

#include <filesystem>
#include <memory>

#include "shell/builder.h"

namespace corvantis::shell::gtk {

// The program's own origin. Web storage belongs to it, so it never changes between runs or versions.
inline constexpr const char* kAssetScheme = "corvantis-app";
inline constexpr const char* kAssetOrigin = "corvantis-app://localhost";

struct GtkOptions {
  std::filesystem::path web_data_dir;  // local storage, IndexedDB: shared by every window, kept across runs
  bool automation = false;             // let a WebDriver session drive the windows (end-to-end tests)
};

std::unique_ptr<App> build_app(Builder::Parts parts, Context context, GtkOptions options);

}  // namespace corvantis::shell::gtk
