#pragma once
// The order of release versions, one for the program and its root helper: semantic versions, a
// pre-release below its release, build metadata ("+…") not counted.
#include <optional>
#include <string>

namespace corvantis::shell {

bool is_semantic_version(const std::string& text);

// Semantic-version order: -1, 0 or 1; nothing when either text is not a semantic version.
std::optional<int> compare_versions(const std::string& a, const std::string& b);

}  // namespace corvantis::shell
