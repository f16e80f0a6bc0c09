#include "os/unreal_platform.h"

#include <cstdlib>
#include <string_view>

#include "os/proc_scan.h"

namespace corvantis::os::unreal {
namespace {

bool starts_with_editor_name(std::string_view name) { return name.rfind("UnrealEditor", 0) == 0; }

std::string_view file_name(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Result<BuildToolStart> build_tool_start(const std::vector<std::string>& argv, const Result<std::string>&) {
  return BuildToolStart{argv, {}};
}

EngineLookups system_engine_lookups() {
  EngineLookups l;
  // Linux has no registry; the Windows build asks "reg query" here.
  l.registry = [](const std::string&, const std::string&) -> std::optional<std::string> {
    return std::nullopt;
  };
  l.env = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  // The Linux form of asking the system for the command lines of processes named UnrealEditor*.
  l.editor_command_lines = []() -> std::optional<std::vector<std::string>> {
    std::vector<std::string> lines;
    for (const auto& p : list_processes())
      if (starts_with_editor_name(p.comm) || starts_with_editor_name(file_name(p.argv0)))
        lines.push_back(p.command_line);
    return lines;
  };
  return l;
}

}  // namespace corvantis::os::unreal
