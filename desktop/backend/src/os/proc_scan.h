#pragma once
// What runs on this machine, read from /proc (the Linux form of "tasklist" and of the process snapshot
// that taskkill /T walks). The root is injectable so tests can hand in a made-up tree.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvantis::os {

struct ProcessInfo {
  pid_t pid = 0;
  pid_t ppid = 0;
  pid_t pgid = 0;
  char state = '?';          // the state letter of /proc/<pid>/stat ('Z' for a zombie)
  std::string comm;          // the kernel's short name (at most 15 bytes)
  std::string argv0;         // the first word of the command line, as the process set it (may be empty)
  std::string command_line;  // every word of the command line, joined by single spaces
};

// Every process whose entry could be read; processes that vanish during the scan are skipped.
std::vector<ProcessInfo> list_processes(const std::filesystem::path& proc_root = "/proc");

// Children, grandchildren, ... of pid, found through their parent links.
std::vector<pid_t> descendants_of(pid_t pid, const std::filesystem::path& proc_root = "/proc");

// Living (not zombie) members of a process group.
std::vector<pid_t> group_members(pid_t pgid, const std::filesystem::path& proc_root = "/proc");

// The image names of the running processes, two per process where they differ: the kernel's short name
// and the file name of argv[0].
std::vector<std::string> running_image_names(const std::filesystem::path& proc_root = "/proc");

}  // namespace corvantis::os
