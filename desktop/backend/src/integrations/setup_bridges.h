#pragma once
// Set-up of the application bridges and the shipped runtimes.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/outcome.h"
#include "integrations/mcp_host.h"
#include "shell/shell.h"

namespace corvantis::integrations {

inline constexpr const char* kSetupFailed = "setup_failed";
inline constexpr const char* kAddonMissing = "addon_missing";
inline constexpr const char* kBlenderAddon = "resources/blender-addon/mcp-1.0.0.zip";

// Where shipped files are looked for: beside the program, then (development builds only) the source tree.
struct BridgeFolders {
  McpHostFolders shipped;
  std::optional<std::filesystem::path> dev_source_dir;
};
BridgeFolders program_bridge_folders();

// A shipped file, else its development copy; nothing when neither exists.
std::optional<std::filesystem::path> resolve_shipped_file(const BridgeFolders& where,
                                                          const std::string& relative);
// Runs a set-up script (known by its PowerShell name) with its arguments and reads its JSON answer.
Outcome run_setup_script(const BridgeFolders& where, const std::string& script,
                         const std::vector<std::string>& args);
// The script's answer: one JSON document on standard output; a failing script's `code` is the error.
Outcome script_answer(const std::string& output, int exit_code);

Outcome bundled_mcp_runtime(const McpHostFolders& folders);
Outcome setup_blender(const BridgeFolders& where);

Outcome get_bundled_mcp_runtime(shell::AppHandle& app);
Outcome open_installed_apps_settings(shell::AppHandle& app);
// Blocking jobs: they run on the blocking pool and may take minutes.
Outcome setup_blender_bridge(shell::AppHandle& app);
Outcome run_bridge_script(shell::AppHandle& app, const std::string& script, const std::string& action);

}  // namespace corvantis::integrations
