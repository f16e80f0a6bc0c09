#pragma once
// File search tools: files by glob (`find_files`), lines by query (`search_text`), and the pieces other
// tools reuse: the bounded, name-ordered tree walk and the glob matcher.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/outcome.h"

namespace corvantis::agent {

Outcome find_files(const std::string& root, const std::string& pattern, std::optional<std::uint64_t> max_results);
Outcome search_text(const std::string& root, const std::string& query, const std::optional<std::string>& file_pattern,
                    std::optional<bool> case_sensitive, std::optional<std::uint64_t> max_results);

// A prepared glob: trimmed, "\" turned into "/", lower-cased. "*" is any run without "/", "**" any run
// at all (a "/" right after it belongs to it), "?" one character other than "/".
struct GlobPattern {
  std::u32string chars;
  bool has_slash = false;
};
GlobPattern compile_glob(std::string_view text);
// Tests the relative path when the pattern has a "/", else the file name; both lower-cased.
bool glob_matches_path(const GlobPattern& pattern, std::string_view file_name, std::string_view relative_path);
// Whole-text match in time proportional to pattern length times text length.
bool glob_match(std::u32string_view pattern, std::u32string_view text);

// One file met by the walk: its folder's path and its own name (raw bytes), its name and its relative path
// ("/"-separated, lossy UTF-8), and whether it is a regular file (FIFOs, sockets and devices are passed too,
// marked). `folder_fd` is the folder, open, for opening the file relative to it; it stays open while
// `folder` is held, so a visitor that opens the file later keeps a copy. Past a bound on folders held open
// this way, `folder` is null and `folder_fd` is -1: the file is then opened by its full path.
struct WalkedFile {
  std::string_view folder_path;
  std::string_view raw_name;
  std::string_view name;
  std::string_view relative_path;
  bool regular;
  int folder_fd;
  const std::shared_ptr<void>& folder;
  std::string full_path() const;
};
inline constexpr std::uint64_t kWalkEntryLimit = 60000;
inline constexpr int kWalkDepthLimit = 14;
// Depth-first, each folder's entries in lower-cased name order; links and skip-listed folders are not
// entered. Returns true when the walk was cut short by the entry limit. The visitor returns whether to go on.
bool walk_directory(const std::filesystem::path& root, const std::function<bool(const WalkedFile&)>& visit);

}  // namespace corvantis::agent
