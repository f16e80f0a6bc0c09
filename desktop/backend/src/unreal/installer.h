#pragma once
// Putting the editor plug-in into a user's project: a fresh copy of the shipped sources (and of prebuilt
// binaries made for exactly this engine from exactly these sources), the project file's plug-in entries
// and the editor's own MCP server settings.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "os/unreal_platform.h"
#include "shell/json.h"
#include "unreal/discovery.h"
#include "unreal/plugin_files.h"

namespace corvantis::unreal {

inline constexpr const char* kPluginUrl = "http://127.0.0.1:8001/mcp";

// The whole install once the project file and the engine are known; the result object of the command.
Result<Json> install_plugin_into_project(const std::filesystem::path& sources,
                                         const std::optional<std::filesystem::path>& binaries,
                                         const std::filesystem::path& project_file,
                                         const std::optional<UnrealEngineInstall>& engine,
                                         const os::unreal::EngineLookups& lookups);

// The blocking job of `install_unreal_plugin`.
Result<Json> install_unreal_plugin(const std::string& project_path, const std::filesystem::path& sources,
                                   const std::optional<std::filesystem::path>& binaries,
                                   const os::unreal::EngineLookups& lookups);

}  // namespace corvantis::unreal
