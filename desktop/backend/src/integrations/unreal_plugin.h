#pragma once
// Installing and building the editor plug-in in a user's project.
#include <string>

#include "bridge/outcome.h"
#include "shell/shell.h"

namespace corvantis::integrations {

Outcome install_unreal_plugin(shell::AppHandle& app, const std::string& project_path);
Outcome build_unreal_plugin(shell::AppHandle& app, const std::string& project_path);

}  // namespace corvantis::integrations
