#pragma once
// Child processes for the program: each child gets its own process group so that a whole tree can be
// ended at once (the POSIX form of a job object / taskkill /T).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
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
  // Standard output and standard error each go to a pipe whose read end SpawnResult hands back
  // (close-on-exec, owned by the caller). Takes precedence over stdout_null / stderr_null.
  bool capture_output = false;
  // Working folder of the child; none inherits ours.
  std::optional<std::filesystem::path> cwd;
  // End the child when the thread that spawned it dies; callers spawn from the main thread so that
  // this means "when the program ends", like a kill-on-close job.
  bool die_with_parent = false;
};

struct SpawnResult {
  pid_t pid = -1;     // also the child's process group id
  std::string error;  // empty on success
  int stdout_fd = -1;  // read ends when capture_output was asked for
  int stderr_fd = -1;
};

// "No such file or directory (os error 2)": the system's message for an error code, then the code.
std::string error_text(int code);

// Starts argv[0] (looked up on PATH when it has no slash) with the given arguments, never through a shell.
SpawnResult spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Starts a program that lives on by itself (an application the user asked for): its own process group,
// no pipes, standard streams on the null device, reaped in the background when it ends.
// Returns the error text, empty on success.
std::string spawn_detached(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& cwd = {});

// True while the process has not exited; reaps it when it has.
bool is_running(pid_t pid);

// The answer to "has this child of ours ended?", asked without waiting. An ended child is reaped, so
// the code can be read only once.
struct ExitCheck {
  bool ended = false;
  std::int32_t code = 0;  // exit status, or 128 + signal number for a child ended by a signal
  std::string error;      // set when the question itself failed (then ended is false)
  bool failed() const { return !error.empty(); }
};
ExitCheck check_exit(pid_t pid);
// The same question, but an ended child is left unreaped: its number, and so its process group's, stays
// ours (no other process or group can be given it) until wait_exit collects it.
ExitCheck peek_exit(pid_t pid);

// SIGKILL to every process of the group, to the leader itself and to every descendant that is still
// linked to it (one that left the group with setsid is still found through its parent).
void kill_tree(pid_t pid);

// SIGKILL to what is left of a process group whose leader has already ended and been reaped. Sent only
// while /proc still shows a living member, so the number cannot have been handed to someone else.
void kill_group_leftovers(pid_t pgid);

// Waits for the child; returns its exit status (or 128 + signal), nullopt on time-out or when not ours.
std::optional<int> wait_exit(pid_t pid, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Full path of an executable found on PATH, or empty.
std::string find_on_path(const std::string& name);

}  // namespace corvantis::os
