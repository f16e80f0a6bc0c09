#pragma once
// The agent's shell: one-off commands (shell_run) and background jobs (shell_start, shell_output,
// shell_stop). Commands pass the fixed guard first; output is kept in bounded head-and-tail buffers.
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/outcome.h"

namespace corvantis::agent {

Outcome shell_run(const std::string& command, const std::optional<std::string>& cwd,
                  std::optional<std::uint64_t> timeout_secs);
// The time-out in force, in seconds: 60 when none is given, never below 1 nor above 600.
std::uint64_t shell_run_time_limit(std::optional<std::uint64_t> timeout_secs);

Outcome shell_start(const std::string& command, const std::optional<std::string>& cwd);
Outcome shell_output(const std::string& handle);
Outcome shell_stop(const std::string& handle);

}  // namespace corvantis::agent
