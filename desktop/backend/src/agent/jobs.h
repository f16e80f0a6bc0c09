#pragma once
// The process-wide table of the agent's background shell jobs. Every job's child leads its own process
// group, so a job ends together with everything it started.

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvantis::agent {

struct BackgroundJob {
  std::string handle;
  pid_t pid = -1;
};

class JobTable {
 public:
  static JobTable& instance();
  void add(std::shared_ptr<BackgroundJob> job);
  std::vector<std::shared_ptr<BackgroundJob>> take_all();
  std::size_t size();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<BackgroundJob>> jobs_;
};

// Empties the table; each job whose child still runs is ended with its whole process tree.
void stop_all_jobs();

}  // namespace corvantis::agent
