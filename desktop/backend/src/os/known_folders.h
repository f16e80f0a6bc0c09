#pragma once
// Per-user folders. On Linux these are the XDG base folders; the Windows build maps the same calls to
// the roaming and local application-data known folders.

#include <filesystem>
#include <string>

namespace corvantis::os {

std::filesystem::path home_dir();
std::filesystem::path xdg_data_home();    // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path xdg_runtime_dir();  // $XDG_RUNTIME_DIR or a private folder under /tmp

}  // namespace corvantis::os
