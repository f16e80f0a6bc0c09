#pragma once
// Reading a file by lines and replacing text in it.
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/outcome.h"

namespace corvantis::agent {

Outcome read_file_lines(const std::string& path, std::optional<std::uint64_t> offset,
                        std::optional<std::uint64_t> limit);
Outcome edit_file(const std::string& path, const std::string& old_text, const std::string& new_text,
                  std::optional<bool> replace_all);

}  // namespace corvantis::agent
