#pragma once
// Reading a file by lines and replacing text in it.
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/outcome.h"

namespace corvantis::agent {

Outcome read_file_lines(const std::string& path, std::optional<std::uint64_t> offset,
                        std::optional<std::uint64_t> limit);
// With `workspace`, the file (links resolved) must lie in that folder, as for write_file.
Outcome edit_file(const std::string& path, const std::string& old_text, const std::string& new_text,
                  std::optional<bool> replace_all,
                  const std::optional<std::string>& workspace = std::nullopt);

}  // namespace corvantis::agent
