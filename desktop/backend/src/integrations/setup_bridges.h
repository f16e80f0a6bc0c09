#pragma once
// Set-up of the application bridges and the shipped runtimes.
#include <string>

#include "bridge/outcome.h"
#include "shell/shell.h"

namespace corvantis::integrations {

Outcome get_bundled_mcp_runtime(shell::AppHandle& app);
Outcome open_installed_apps_settings(shell::AppHandle& app);
// Blocking jobs: they run on the blocking pool and may take minutes.
Outcome setup_blender_bridge(shell::AppHandle& app);
Outcome run_bridge_script(shell::AppHandle& app, const std::string& script, const std::string& action);

}  // namespace corvantis::integrations
