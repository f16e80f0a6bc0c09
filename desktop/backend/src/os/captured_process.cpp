#include "os/captured_process.h"

#include <unistd.h>

#include <thread>

namespace corvantis::os {

CapturedProcess start_captured(const std::vector<std::string>& argv, SpawnOptions options,
                               PipeReader::Sink out, PipeReader::Sink err) {
  CapturedProcess child;
  options.capture_output = true;
  Result<Child> spawned = spawn(argv, options);
  if (!spawned) {
    child.error = spawned.error().text;
    return child;
  }
  Result<std::unique_ptr<PipeReader>> out_reader = PipeReader::start(spawned->stdout_fd, std::move(out));
  Result<std::unique_ptr<PipeReader>> err_reader = fail(out_reader.error());
  if (out_reader)
    err_reader = PipeReader::start(spawned->stderr_fd, std::move(err));
  else
    ::close(spawned->stderr_fd);
  if (!out_reader || !err_reader) {
    kill_tree(spawned->pid);
    wait_exit(spawned->pid);
    child.error = err_reader.error().text;
    return child;
  }
  child.out_reader = std::move(*out_reader);
  child.err_reader = std::move(*err_reader);
  child.pid = spawned->pid;
  return child;
}

Result<std::optional<std::int32_t>> wait_captured(CapturedProcess& child, std::chrono::milliseconds step,
                                                  const std::function<bool()>& give_up) {
  for (;;) {
    auto check = check_exit(child.pid);
    if (!check) {
      kill_group_leftovers(child.pid);
      collect_output(child);
      return fail(check.error());
    }
    if (*check) return std::optional<std::int32_t>(**check);
    if (give_up()) return std::optional<std::int32_t>{};
    std::this_thread::sleep_for(step);
  }
}

void collect_output(CapturedProcess& child) {
  auto both_done = [&](std::chrono::steady_clock::time_point deadline) {
    bool out_done = !child.out_reader || child.out_reader->wait_until(deadline);
    bool err_done = !child.err_reader || child.err_reader->wait_until(deadline);
    return out_done && err_done;
  };
  if (!both_done(std::chrono::steady_clock::now() + kDrainGrace)) {
    kill_group_leftovers(child.pid);
    both_done(std::chrono::steady_clock::now() + kDrainAfterKill);
  }
  child.out_reader.reset();  // stops a reader that is still blocked and closes its pipe
  child.err_reader.reset();
}

}  // namespace corvantis::os
