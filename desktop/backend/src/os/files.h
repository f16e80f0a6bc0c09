#pragma once
// Small file-system calls of the agent's tools that std::filesystem does not give as they need them: the
// status without following a link, one entry removed without following it, a link made, the folders of a
// folder with their times. A path holding a NUL (holds_nul) names no file: EINVAL.
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace corvantis::os {

// stat() and lstat(): 0, or -1 with errno set.
int stat_path(const std::filesystem::path& path, struct stat& st);
int lstat_path(const std::filesystem::path& path, struct stat& st);

// Removes what is at the path itself: a link is removed, never followed.
Result<void> remove_entry(const std::filesystem::path& path);
// Makes a link at `at` whose text is `link_text`.
Result<void> make_link(const std::string& link_text, const std::filesystem::path& at);

struct FolderEntry {
  std::string name;
  struct timespec modified;
};
// The folders directly inside `root` (links followed), with their modification times; empty when it
// cannot be read.
std::vector<FolderEntry> list_folders(const std::filesystem::path& root);

}  // namespace corvantis::os
