#pragma once
// The bounded, name-ordered tree walk of the file tools.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvantis::agent {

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

// "folder/name", with one separator.
std::string join_path(const std::string& folder, std::string_view name);

}  // namespace corvantis::agent
