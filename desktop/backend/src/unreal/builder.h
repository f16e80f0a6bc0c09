#pragma once
// Building the plug-in in a user's project with the engine's own build tool: every output line goes to
// the page and to a log as it arrives, a missing toolchain and the first compiler or linker error are
// recognised, and the built binaries are copied into the project's plug-in folder.

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "os/unreal_platform.h"
#include "shell/json.h"

namespace corvantis::unreal {

inline constexpr const char* kBuildEvent = "unreal-plugin-build";
inline constexpr const char* kBuildLogName = "unreal-plugin-build.log";
inline constexpr const char* kBuildFailed = "unreal_build_failed";
inline constexpr const char* kToolchainMissing = "unreal_toolchain_missing";
inline constexpr const char* kEngineNotFound = "unreal_engine_not_found";
inline constexpr std::size_t kMaxErrorChars = 240;

// The Windows command line handed to "cmd /C" (inside one more pair of quotes). Paths holding "%", "!"
// (expanded where delayed expansion is on, as in the engine's batch files) or a double quote cannot be
// passed through cmd safely and are refused.
Result<std::string> runuat_command_line(const std::string& tool, const std::string& descriptor,
                                        const std::string& package, bool installed);
// The argument vector the build tool is started with here, directly, never through a shell.
std::vector<std::string> runuat_argv(const std::string& tool, const std::string& descriptor,
                                     const std::string& package, bool installed);

bool is_build_error_line(std::string_view line);
bool is_toolchain_error(std::string_view line);
std::string shorten_build_error(std::string_view line);

// What one build learns from the tool's lines, and where it sends them.
struct BuildLineHandler {
  bool toolchain_missing = false;
  std::string first_error;
  std::optional<std::ofstream> log;
  std::function<void(const std::string& line)> emit;
  void handle(const std::string& line);
};

std::optional<std::ofstream> open_build_log(const std::filesystem::path& path);

struct BuildSettings {
  os::unreal::EngineLookups lookups;
  std::optional<std::filesystem::path> log_path;
  std::filesystem::path temp_root;  // the per-user folder the temporary build folder goes under
  std::function<void(const std::string& line)> emit;
};

std::filesystem::path build_temp_folder(const std::filesystem::path& temp_root);

// The blocking job of `build_unreal_plugin`.
Result<Json> build_unreal_plugin(const std::string& project_path, const BuildSettings& settings);

}  // namespace corvantis::unreal
