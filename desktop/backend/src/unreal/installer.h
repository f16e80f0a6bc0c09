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

namespace corvantis::unreal {

inline constexpr const char* kPluginMissing = "unreal_plugin_missing";
inline constexpr const char* kUnrealRunning = "unreal_running";
inline constexpr const char* kCopyFailed = "unreal_copy_failed";
inline constexpr const char* kPluginUrl = "http://127.0.0.1:8001/mcp";
inline constexpr const char* kDescriptorName = "CorvantisUnreal.uplugin";
inline constexpr const char* kPluginFolderName = "Corvantis";
inline constexpr int kEnginePluginScanDepth = 6;
inline constexpr int kProjectPluginScanDepth = 4;

// Where shipped material is looked for: the program's resource folder, then (development builds only) the
// source tree the program was built from.
struct PluginShipment {
  std::filesystem::path resource_dir;
  std::optional<std::filesystem::path> dev_source_dir;  // the back end's source folder; none in releases
};

Result<std::filesystem::path> locate_unreal_plugin_source(const PluginShipment& where);
std::optional<std::filesystem::path> locate_unreal_plugin_binaries(const PluginShipment& where);

bool should_skip_copy_dir(std::string_view name);
Result<void> copy_plugin_tree(const std::filesystem::path& from, const std::filesystem::path& to);
Result<void> copy_plugin_binaries(const std::filesystem::path& from,
                                  const std::filesystem::path& plugin_folder);
std::optional<std::string> plugin_source_hash(const std::filesystem::path& sources);

std::vector<std::string> enabled_plugin_names(const Json& plugins);
void scan_plugin_names(const std::filesystem::path& folder, int depth, std::set<std::string>& names);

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
