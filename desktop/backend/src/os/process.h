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

#include "base/result.h"
#include "os/error_text.h"
#include "os/system_text.h"

namespace corvantis::os {

struct SpawnOptions {
  std::map<std::string, std::string> extra_env;
  bool stdin_null = true;
  bool stdout_null = false;
  bool stderr_null = false;
  // Standard output and standard error each go to a pipe whose read end spawn hands back
  // (close-on-exec, owned by the caller). Takes precedence over stdout_null / stderr_null.
  bool capture_output = false;
  // Working folder of the child; none inherits ours.
  std::optional<std::filesystem::path> cwd;
  // Standard output and standard error appended to this file (made private to the user when new); when it
  // cannot be opened they go where stdout_null / stderr_null say. Yields to capture_output.
  std::optional<std::filesystem::path> output_file;
  // The signal the child gets when the thread that spawned it dies (0: none); callers spawn from the main
  // thread so that this means "when the program ends", like a kill-on-close job.
  int parent_death_signal = 0;
  // A session of its own instead of only a process group: it outlives the terminal we were started from.
  bool new_session = false;
  // Windows: the child gets a console window of its own (an application the user sees); every other
  // child is started without one. Nothing on Linux, where consoles are not made per process.
  bool console_window = false;
  // Windows: a child that must start even when its job object cannot be made or given its limit (it then
  // runs without one, and may outlive the program); a failure to put it into the job is ignored and the
  // job kept. Without it such a failure fails the spawn. Nothing on Linux.
  bool job_optional = false;
  // Windows: the command line the program is given, as it is, in place of one made by quoting each
  // argument (argv[0] still names the program to start). Only os/ forms set it, for programs that read
  // their line by other rules than the C runtime's (the command interpreter); elsewhere spawn refuses it.
  std::optional<std::string> command_line;
};

struct Child {
  pid_t pid = -1;      // also the child's process group id
  int stdout_fd = -1;  // read ends when capture_output was asked for
  int stderr_fd = -1;
};

// Whether an argument, environment entry or the folder holds a NUL: the system reads each only up to
// it, so a child would run with less than it was given.
inline bool spawn_input_holds_nul(const std::vector<std::string>& argv, const SpawnOptions& options) {
  bool cut = (options.cwd && holds_nul(options.cwd->string())) ||
             (options.command_line && holds_nul(*options.command_line));
  for (const auto& arg : argv) cut = cut || holds_nul(arg);
  for (const auto& [key, value] : options.extra_env) cut = cut || holds_nul(key) || holds_nul(value);
  return cut;
}

// Starts argv[0] (looked up on PATH when it has no slash) with the given arguments, never through a shell.
Result<Child> spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Starts a program that lives on by itself (an application the user asked for): its own process group,
// no pipes, standard streams on the null device, reaped in the background when it ends.
Result<void> spawn_detached(const std::vector<std::string>& argv,
                            const std::optional<std::filesystem::path>& cwd = {});

// True while the process has not exited; reaps it when it has.
bool is_running(pid_t pid);

// The answer to "has this child of ours ended?", asked without waiting: its exit status (or 128 + signal
// number for a child ended by a signal), nothing while it runs, or the error when the question itself
// failed. An ended child is reaped, so the status can be read only once.
Result<std::optional<std::int32_t>> check_exit(pid_t pid);
// The same question, but an ended child is left unreaped: its number, and so its process group's, stays
// ours (no other process or group can be given it) until wait_exit collects it.
Result<std::optional<std::int32_t>> peek_exit(pid_t pid);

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

// A program that starts itself again (after an update) names itself in the new copy's environment, and
// the copy waits, before it takes anything, until that process has ended: until then it still holds the
// single-instance lock, the web view's data and a test's inspector port. At most `bound`, so that an old
// copy stuck in its ending holds nothing back for long. A copy that was not started by the process named
// there does not wait; the name does not pass on to the copy's own children.
inline constexpr const char* kRelaunchedFromVariable = "CORVANTIS_RELAUNCHED_FROM";
std::string relaunch_marker();
void wait_for_relauncher(std::chrono::milliseconds bound);

}  // namespace corvantis::os
