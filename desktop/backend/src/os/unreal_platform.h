#pragma once
// What differs between the platforms when the program finds an engine and builds the plug-in with it:
// the folder names, file names and tools the engine uses on each, and the records only Windows keeps
// (the registry, the launcher's list of installed engines, the process query for running editors).

#include <chrono>
#include <functional>
#include <optional>

#include "base/result.h"
#include "os/process.h"
#include <string>
#include <vector>

namespace corvantis::os::unreal {

#ifdef _WIN32
inline constexpr const char* kBinariesFolder = "Win64";
inline constexpr const char* kLibraryExtension = "dll";
inline constexpr const char* kBuildTool = "RunUAT.bat";
inline constexpr const char* kTargetPlatform = "Win64";
inline constexpr const char* kDefaultProgramData = "C:\\ProgramData";
#else
inline constexpr const char* kBinariesFolder = "Linux";
inline constexpr const char* kLibraryExtension = "so";
inline constexpr const char* kBuildTool = "RunUAT.sh";
inline constexpr const char* kTargetPlatform = "Linux";
// No launcher keeps a list of installed engines here unless ProgramData names one.
inline constexpr const char* kDefaultProgramData = "";
#endif

// The outside records engine discovery reads, injectable so that tests hand in fakes.
struct EngineLookups {
  // A registry value (key, value name); nothing when absent or when the platform has no registry.
  std::function<std::optional<std::string>(const std::string& key, const std::string& name)> registry;
  // An environment variable; nothing when unset.
  std::function<std::optional<std::string>(const std::string& name)> env;
  // The command lines of the running editor processes; nothing when the system did not answer in time,
  // which the callers count as an editor running (going on could change a project an editor has open).
  std::function<std::optional<std::vector<std::string>>()> editor_command_lines;
};

// How the engine's build tool is started: here the tool itself with its argument vector; on Windows the
// batch file through the command interpreter, "cmd" with "/C" and `windows_line` inside one more pair of
// double quotes, handed over as it is (the interpreter's own quoting rules, not the C runtime's). A
// refused `windows_line` (a path cmd cannot carry) refuses the start there.
struct BuildToolStart {
  std::vector<std::string> argv;
  SpawnOptions options;
};
Result<BuildToolStart> build_tool_start(const std::vector<std::string>& argv,
                                        const Result<std::string>& windows_line);

// The lookups of this machine.
EngineLookups system_engine_lookups();

#ifdef _WIN32
// The PowerShell query that prints the command lines of the running editors.
std::vector<std::string> editor_query_argv();
// The lookups of this machine with each tool given at most `limit` to answer (the system's lookups give
// it two minutes).
EngineLookups engine_lookups_within(std::chrono::milliseconds limit);
#endif

}  // namespace corvantis::os::unreal
