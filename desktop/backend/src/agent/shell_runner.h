#pragma once
// The agent's shell: one-off commands and background jobs.
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/outcome.h"

namespace corvantis::agent {

Outcome shell_run(const std::string& command, const std::optional<std::string>& cwd,
                  std::optional<std::uint64_t> timeout_secs);
Outcome shell_start(const std::string& command, const std::optional<std::string>& cwd);
Outcome shell_output(const std::string& handle);
Outcome shell_stop(const std::string& handle);

}  // namespace corvantis::agent
