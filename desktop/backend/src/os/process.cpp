#include "os/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "os/proc_scan.h"
#include "os/system_text.h"

extern char** environ;

namespace corvantis::os {
namespace {

int decode_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the child, after fork: makes fd the descriptor `target`, inheritable across exec.
void install_fd(int fd, int target) {
  if (fd == target)
    fcntl(fd, F_SETFD, 0);
  else
    dup2(fd, target);
}

}  // namespace

std::string find_on_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

Result<Child> spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) return fail("no program given");
  if (spawn_input_holds_nul(argv, options)) return fail(error_text(EINVAL), kOsError);
  // Programs here get their arguments one by one; there is no line to hand over as it is.
  if (options.command_line) return fail(error_text(EINVAL), kOsError);
  std::string program = find_on_path(argv[0]);
  if (program.empty()) return fail(error_text(ENOENT), kOsError);

  // Everything the child needs is prepared before fork: after it only async-signal-safe calls are allowed.
  std::vector<std::string> env_storage;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos && options.extra_env.count(entry.substr(0, eq))) continue;
    env_storage.push_back(std::move(entry));
  }
  for (const auto& [k, v] : options.extra_env) env_storage.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_storage) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);
  std::string cwd = options.cwd ? options.cwd->string() : std::string();

  // Output pipes are close-on-exec on both ends, so that a child started at the same time by another
  // thread cannot inherit them and hold our reader open.
  int out_pipe[2] = {-1, -1};
  int err_pipe_out[2] = {-1, -1};
  auto close_pipes = [&] {
    close_fd(out_pipe[0]);
    close_fd(out_pipe[1]);
    close_fd(err_pipe_out[0]);
    close_fd(err_pipe_out[1]);
  };
  if (options.capture_output && (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe_out, O_CLOEXEC) != 0)) {
    const int e = errno;
    close_pipes();
    return fail(error_text(e), kOsError);
  }

  int output_fd = -1;
  if (options.output_file && !options.capture_output)
    output_fd = open(options.output_file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);

  // The child reports an exec failure through a close-on-exec pipe.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    const int e = errno;
    close_fd(output_fd);
    close_pipes();
    return fail(error_text(e), kOsError);
  }
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close(report[0]);
    close(report[1]);
    close_fd(output_fd);
    close_pipes();
    return fail(error_text(e), kOsError);
  }
  if (pid == 0) {
    if (options.new_session)
      setsid();
    else
      setpgid(0, 0);
    if (options.parent_death_signal != 0) {
      prctl(PR_SET_PDEATHSIG, options.parent_death_signal);
      if (getppid() != parent) _exit(127);
    }
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      if (options.stdin_null) dup2(devnull, 0);
      if (options.stdout_null && !options.capture_output) dup2(devnull, 1);
      if (options.stderr_null && !options.capture_output) dup2(devnull, 2);
      if (devnull > 2) close(devnull);
    }
    if (output_fd >= 0) {
      dup2(output_fd, 1);
      dup2(output_fd, 2);
    }
    if (options.capture_output) {
      install_fd(out_pipe[1], 1);
      install_fd(err_pipe_out[1], 2);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int e = 0;
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
      e = errno;
    } else {
      execve(program.c_str(), argp.data(), envp.data());
      e = errno;
    }
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  // Also set the group from the parent so that a kill right after spawn cannot miss the child. (A session
  // leader has to make its group itself.)
  if (!options.new_session) setpgid(pid, pid);
  close(report[1]);
  close_fd(output_fd);
  close_fd(out_pipe[1]);
  close_fd(err_pipe_out[1]);
  int child_errno = 0;
  ssize_t n;
  do {
    n = read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == sizeof child_errno) {
    waitpid(pid, nullptr, 0);
    close_pipes();
    return fail(error_text(child_errno), kOsError);
  }
  return Child{pid, out_pipe[0], err_pipe_out[0]};
}

Result<void> spawn_detached(const std::vector<std::string>& argv,
                            const std::optional<std::filesystem::path>& cwd) {
  SpawnOptions options;
  options.stdout_null = true;
  options.stderr_null = true;
  options.cwd = cwd;
  Result<Child> child = spawn(argv, options);
  if (!child) return fail(child.error());
  std::thread([pid = child->pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

std::string relaunch_marker() { return std::to_string(getpid()); }

void wait_for_relauncher(std::chrono::milliseconds bound) {
  const char* named = std::getenv(kRelaunchedFromVariable);
  const std::string from = named ? named : "";
  unsetenv(kRelaunchedFromVariable);
  if (from.empty() || from != std::to_string(getppid())) return;
  // The copy is that process's own child: once the process has ended, the copy has another parent, even
  // while nobody has reaped the old one yet (a signal probe would still find it then).
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::to_string(getppid()) == from && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool is_running(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0) return true;
  if (r == pid) return false;
  // Not our child (already reaped elsewhere): fall back to a signal probe.
  return kill(pid, 0) == 0;
}

Result<std::optional<std::int32_t>> check_exit(pid_t pid) {
  if (pid <= 0) return fail(error_text(ECHILD), kOsError);
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid) return std::optional<std::int32_t>(decode_status(status));
  if (r < 0) return fail(error_text(errno), kOsError);
  return std::optional<std::int32_t>();
}

Result<std::optional<std::int32_t>> peek_exit(pid_t pid) {
  if (pid <= 0) return fail(error_text(ECHILD), kOsError);
  siginfo_t info{};
  int r;
  do {
    r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return fail(error_text(errno), kOsError);
  if (info.si_pid != pid) return std::optional<std::int32_t>();
  return std::optional<std::int32_t>(info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status);
}

void kill_tree(pid_t pid) {
  if (pid <= 0) return;
  // The descendants are listed before anything dies: once the leader is gone its children are
  // re-parented and can no longer be told from strangers.
  // Only for a child of ours not yet reaped: a reaped number may already belong to a stranger.
  std::vector<pid_t> descendants;
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
    descendants = descendants_of(pid);
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  for (pid_t d : descendants) kill(d, SIGKILL);
}

void kill_group_leftovers(pid_t pgid) {
  if (pgid <= 0) return;
  if (!group_members(pgid).empty()) kill(-pgid, SIGKILL);
}

std::optional<int> wait_exit(pid_t pid, std::optional<std::chrono::milliseconds> timeout) {
  if (pid <= 0) return std::nullopt;
  int status = 0;
  if (!timeout) {
    pid_t r;
    do {
      r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid ? std::optional<int>(decode_status(status)) : std::nullopt;
  }
  auto deadline = std::chrono::steady_clock::now() + *timeout;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return decode_status(status);
    if (r < 0) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace corvantis::os
