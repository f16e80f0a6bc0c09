#pragma once
// File search tools: files by glob, text by query.
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/outcome.h"

namespace corvantis::agent {

Outcome find_files(const std::string& root, const std::string& pattern, std::optional<std::uint64_t> max_results);
Outcome search_text(const std::string& root, const std::string& query, const std::optional<std::string>& file_pattern,
                    std::optional<bool> case_sensitive, std::optional<std::uint64_t> max_results);

}  // namespace corvantis::agent
