#pragma once
// The editor plug-in's files as the installer and the builder handle them: where the shipped sources and
// prebuilt binaries are, copying them into a project, and the names of the plug-ins a folder holds.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/json.h"

namespace corvantis::unreal {

inline constexpr const char* kPluginMissing = "unreal_plugin_missing";
inline constexpr const char* kUnrealRunning = "unreal_running";
inline constexpr const char* kCopyFailed = "unreal_copy_failed";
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

// A regular file is at the path (links followed); false when it cannot be told.
bool is_file(const std::filesystem::path& p);

Result<std::filesystem::path> locate_unreal_plugin_source(const PluginShipment& where);
std::optional<std::filesystem::path> locate_unreal_plugin_binaries(const PluginShipment& where);

bool should_skip_copy_dir(std::string_view name);
Result<void> copy_plugin_tree(const std::filesystem::path& from, const std::filesystem::path& to);
Result<void> copy_plugin_binaries(const std::filesystem::path& from,
                                  const std::filesystem::path& plugin_folder);
// Over the plug-in's descriptor and source tree as shipped: what prebuilt binaries record they were built
// from. Relative paths use "/" on every platform, so the hash is the same wherever it is made.
std::optional<std::string> plugin_source_hash(const std::filesystem::path& sources);

std::vector<std::string> enabled_plugin_names(const Json& plugins);
void scan_plugin_names(const std::filesystem::path& folder, int depth, std::set<std::string>& names);

}  // namespace corvantis::unreal
