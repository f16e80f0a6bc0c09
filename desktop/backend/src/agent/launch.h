#pragma once
// Allow-listed commands (run_command) and application launching (launch_app). Neither ever hands text
// to a command interpreter: programs are started directly with their arguments.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/outcome.h"

namespace corvantis::agent {

Outcome run_command(const std::string& command, const std::optional<std::string>& cwd,
                    std::optional<std::uint64_t> timeout_secs);

// The allow-list key of a command line's first word: every trailing lower-case ".exe" removed, then
// lower-cased ("Git.exe" -> "git", "GIT.EXE" -> "git.exe").
std::string run_command_key(const std::string& first_word);
// The time-out in force, in seconds: 30 when none is given, never above 120.
std::uint64_t run_command_time_limit(std::optional<std::uint64_t> timeout_secs);

// What launch_app needs of the system, replaceable in tests.
struct LaunchPlatform {
  // Folders searched for application entries, in order, the user's own last.
  std::function<std::vector<std::filesystem::path>()> entry_roots;
  // Image names of the running processes.
  std::function<std::vector<std::string>()> running_images;
  // Starts a program that lives on by itself; fails with the system's error text.
  std::function<Result<void>(const std::vector<std::string>& argv)> start;
  // The full path of a program on the search path, or empty.
  std::function<std::string(const std::string& name)> find_program;
};

LaunchPlatform system_launch_platform();

Outcome launch_app(const std::string& name, const std::optional<std::string>& target);
Outcome launch_app(const LaunchPlatform& platform, const std::string& name,
                   const std::optional<std::string>& target);

}  // namespace corvantis::agent
