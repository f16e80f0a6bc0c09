#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "agent/jobs.h"
#include "os/process.h"

using namespace corvantis;

namespace {
// A process counts as gone when it no longer exists or is only a zombie waiting for its reaper.
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

pid_t read_pid(const std::string& file) {
  for (int i = 0; i < 400; ++i) {
    std::ifstream in(file);
    pid_t pid = 0;
    if (in >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}
}  // namespace

TEST(Jobs, StopAllJobsKillsEachRunningJobWithItsWholeTreeAndEmptiesTheTable) {
  std::string marker = "/tmp/corvantis-job-grandchild-" + std::to_string(getpid());
  std::remove(marker.c_str());
  auto running = os::spawn({"/bin/bash", "-c", "sleep 300 & echo $! > " + marker + "; wait"});
  ASSERT_TRUE(running.error.empty()) << running.error;
  auto finished = os::spawn({"/bin/true"});
  ASSERT_TRUE(finished.error.empty());
  pid_t grandchild = read_pid(marker);
  ASSERT_GT(grandchild, 0);
  os::wait_exit(finished.pid);  // already over: the table only discards it

  agent::JobTable::instance().locked([&](agent::JobMap& jobs) {
    for (auto [handle, pid] : {std::pair{"bg1", running.pid}, std::pair{"bg2", finished.pid}}) {
      auto job = std::make_unique<agent::BackgroundJob>();
      job->handle = handle;
      job->pid = pid;
      jobs.emplace(handle, std::move(job));
    }
    return Outcome::ok();
  });
  agent::stop_all_jobs();

  EXPECT_EQ(agent::JobTable::instance().size(), 0u);
  EXPECT_TRUE(gone(running.pid));
  for (int i = 0; i < 200 && !gone(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone(grandchild)) << "the job's own child survived";
  std::remove(marker.c_str());
}

TEST(Jobs, SpawnReportsAMissingProgramAsAnOsError) {
  auto r = os::spawn({"/nonexistent/program"});
  EXPECT_EQ(r.pid, -1);
  EXPECT_EQ(r.error, "No such file or directory (os error 2)");
}
