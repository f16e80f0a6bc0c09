#pragma once
// Allow-listed commands and application launching.
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/outcome.h"

namespace corvantis::agent {

Outcome run_command(const std::string& command, const std::optional<std::string>& cwd,
                    std::optional<std::uint64_t> timeout_secs);
Outcome launch_app(const std::string& name, const std::optional<std::string>& target);

}  // namespace corvantis::agent
