#pragma once
// Child processes for the program: each child gets its own process group so that a whole tree can be
// ended at once (the POSIX form of a job object / taskkill /T).

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvantis::os {

struct SpawnOptions {
  std::map<std::string, std::string> extra_env;
  bool stdin_null = true;
  bool stdout_null = false;
  bool stderr_null = false;
  // End the child when the thread that spawned it dies; callers spawn from the main thread so that
  // this means "when the program ends", like a kill-on-close job.
  bool die_with_parent = false;
};

struct SpawnResult {
  pid_t pid = -1;     // also the child's process group id
  std::string error;  // empty on success
};

// Starts argv[0] (looked up on PATH when it has no slash) with the given arguments, never through a shell.
SpawnResult spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// True while the process has not exited; reaps it when it has.
bool is_running(pid_t pid);

// SIGKILL to every process of the group, then to the leader itself.
void kill_tree(pid_t pid);

// Waits for the child; returns its exit status (or 128 + signal), nullopt on time-out or when not ours.
std::optional<int> wait_exit(pid_t pid, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Full path of an executable found on PATH, or empty.
std::string find_on_path(const std::string& name);

}  // namespace corvantis::os
