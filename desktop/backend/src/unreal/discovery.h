#pragma once
// Finding a user's project file, the engine it opens with, and whether an editor has it open. Plain
// blocking functions without state; the outside records they read come through os::unreal::EngineLookups.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "os/reg_query.h"
#include "os/unreal_platform.h"
#include "shell/json.h"

namespace corvantis::unreal {

inline constexpr const char* kProjectMissing = "unreal_project_missing";
inline constexpr const char* kProjectAmbiguous = "unreal_project_ambiguous";

struct UnrealEngineInstall {
  std::filesystem::path root;
  std::string version;   // "5.8"
  std::string build_id;  // empty when the engine's editor manifest has none
  bool installed = false;
  bool operator==(const UnrealEngineInstall&) const = default;
};

// A failure of this subsystem: its code is also the text the page maps to its messages.
inline Failure unreal_fail(std::string code) { return fail(code, code); }

bool is_uproject_file(const std::filesystem::path& path);
// A .uproject file, or a folder holding exactly one; the text may be quoted.
Result<std::filesystem::path> find_uproject(std::string_view path_text);

std::vector<std::string> launcher_install_location(const Json& installation_list, std::string_view app_name);
std::vector<std::filesystem::path> engine_candidates(const std::filesystem::path& project_file,
                                                     const std::string& association,
                                                     const os::unreal::EngineLookups& lookups);
std::optional<UnrealEngineInstall> resolve_unreal_engine(const std::filesystem::path& project_file,
                                                         const os::unreal::EngineLookups& lookups);

// The `BuildId` of an editor module manifest: a text trimmed, or a number's decimal text; nothing when
// the file, the member or its value is missing or empty.
std::optional<std::string> read_build_id(const std::filesystem::path& manifest);

// The value named `name` in the output of "reg query <key> /v <name>".
using os::parse_reg_query_output;

// True when one of the editors' command lines names the project file, written with either separator.
bool command_lines_name_project(const std::vector<std::string>& command_lines,
                                const std::filesystem::path& project_file);
bool is_unreal_editor_running(const std::filesystem::path& project_file,
                              const os::unreal::EngineLookups& lookups);

// Files found by walking up from a project may be anything someone put there: only a regular file of
// bounded size is read, and it is opened without blocking, so a FIFO or a device never holds us up.
inline constexpr std::uint64_t kMaxTextFileBytes = 8u << 20;
// A whole regular file's bytes; nothing when it cannot be read, is no regular file or is larger.
std::optional<std::string> read_text_file(const std::filesystem::path& path,
                                          std::uint64_t max_bytes = kMaxTextFileBytes);
// The path as text, with what is not valid UTF-8 replaced.
std::string path_text(const std::filesystem::path& path);

}  // namespace corvantis::unreal
