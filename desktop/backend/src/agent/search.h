#pragma once
// File search tools: files by glob (`find_files`) and lines by query (`search_text`), on the tree walk and
// the glob matcher that other tools reuse.
#include <cstdint>
#include <optional>
#include <string>

#include "agent/glob.h"
#include "agent/walk.h"
#include "bridge/outcome.h"

namespace corvantis::agent {

Outcome find_files(const std::string& root, const std::string& pattern,
                   std::optional<std::uint64_t> max_results);
Outcome search_text(const std::string& root, const std::string& query,
                    const std::optional<std::string>& file_pattern, std::optional<bool> case_sensitive,
                    std::optional<std::uint64_t> max_results);

}  // namespace corvantis::agent
