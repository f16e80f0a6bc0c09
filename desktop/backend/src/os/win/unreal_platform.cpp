// Windows form of the engine look-ups: registry values through the system's "reg" tool and the command
// lines of running editors through PowerShell's process query, both started without a window and with
// their output captured.
#include "os/unreal_platform.h"

#include <mutex>

#include "os/captured_process.h"
#include "os/known_folders.h"
#include "os/reg_query.h"

namespace corvantis::os::unreal {
namespace {

// Neither tool waits for anything, but a query that hangs must not hold an install or build for good.
constexpr std::chrono::milliseconds kQueryLimit{120'000};

struct QueryOutput {
  int status = -1;
  std::string out;
};

// The tool's exit status and standard output; nothing when it could not be started (`started` stays
// false) or did not end in time (it is then ended with everything it started).
std::optional<QueryOutput> run_query(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                                     bool* started = nullptr) {
  std::mutex mutex;
  QueryOutput result;
  auto child = start_captured(
      argv, {},
      [&](const char* d, std::size_t n) {
        std::lock_guard lock(mutex);
        result.out.append(d, n);
      },
      [](const char*, std::size_t) {});
  if (child.pid <= 0) return std::nullopt;
  if (started) *started = true;
  auto status = wait_exit(child.pid, limit);
  if (!status) {
    kill_tree(child.pid);
    wait_exit(child.pid, std::chrono::seconds(5));
  }
  collect_output(child);
  if (!status) return std::nullopt;
  result.status = *status;
  return result;
}

}  // namespace

std::vector<std::string> editor_query_argv() {
  return {"powershell", "-NoProfile", "-Command",
          "Get-CimInstance Win32_Process | Where-Object { $_.Name -like 'UnrealEditor*' } | Select-Object "
          "-ExpandProperty CommandLine"};
}

Result<BuildToolStart> build_tool_start(const std::vector<std::string>&,
                                        const Result<std::string>& windows_line) {
  if (!windows_line) return fail(windows_line.error());
  BuildToolStart start;
  start.argv = {"cmd", "/C", *windows_line};
  start.options.command_line = "cmd /C \"" + *windows_line + "\"";
  return start;
}

EngineLookups system_engine_lookups() { return engine_lookups_within(kQueryLimit); }

EngineLookups engine_lookups_within(std::chrono::milliseconds limit) {
  EngineLookups l;
  l.registry = [limit](const std::string& key, const std::string& name) -> std::optional<std::string> {
    auto query = run_query(reg_query_argv(key, name), limit);
    if (!query || query->status != 0) return std::nullopt;
    return parse_reg_query_output(query->out, name);
  };
  l.env = [](const std::string& name) { return environment_text(name); };
  // The whole answer is one entry: the project is looked for anywhere in it. Its exit code says nothing
  // about what it printed, so it is not looked at. A query that could not start finds no editor; one that
  // did not end in time answers nothing, so that no install or build goes ahead on a guess.
  l.editor_command_lines = [limit]() -> std::optional<std::vector<std::string>> {
    bool started = false;
    auto query = run_query(editor_query_argv(), limit, &started);
    if (query) return std::vector<std::string>{query->out};
    if (started) return std::nullopt;
    return std::vector<std::string>{};
  };
  return l;
}

}  // namespace corvantis::os::unreal
