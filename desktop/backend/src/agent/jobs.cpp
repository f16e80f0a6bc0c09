#include "agent/jobs.h"

#include <utility>

#include "os/process.h"

namespace corvantis::agent {

JobTable& JobTable::instance() {
  static JobTable table;
  return table;
}

void JobTable::add(std::shared_ptr<BackgroundJob> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
}

std::vector<std::shared_ptr<BackgroundJob>> JobTable::take_all() {
  std::lock_guard lock(mutex_);
  return std::exchange(jobs_, {});
}

std::size_t JobTable::size() {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void stop_all_jobs() {
  for (auto& job : JobTable::instance().take_all()) {
    if (!os::is_running(job->pid)) continue;
    os::kill_tree(job->pid);
    os::wait_exit(job->pid);
  }
}

}  // namespace corvantis::agent
