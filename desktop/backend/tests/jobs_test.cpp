#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>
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
  ASSERT_TRUE(running) << running.error();
  auto finished = os::spawn({"/bin/true"});
  ASSERT_TRUE(finished);
  pid_t grandchild = read_pid(marker);
  ASSERT_GT(grandchild, 0);
  os::wait_exit(finished->pid);  // already over: the table only discards it

  agent::JobTable::instance().locked([&](agent::JobMap& jobs) {
    for (auto [handle, pid] : {std::pair{"bg1", running->pid}, std::pair{"bg2", finished->pid}}) {
      auto job = std::make_unique<agent::BackgroundJob>();
      job->handle = handle;
      job->pid = pid;
      jobs.emplace(handle, std::move(job));
    }
    return Outcome::ok();
  });
  agent::stop_all_jobs();

  EXPECT_EQ(agent::JobTable::instance().size(), 0u);
  EXPECT_TRUE(gone(running->pid));
  for (int i = 0; i < 200 && !gone(grandchild); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone(grandchild)) << "the job's own child survived";
  std::remove(marker.c_str());
}

// Whoever waits for the table while it is being emptied at exit finds it empty only once every job has
// ended: no caller sees a job gone from the table whose process still runs.
TEST(Jobs, StopAllJobsHoldsTheTableUntilEveryJobHasEnded) {
  std::vector<pid_t> pids;
  for (std::size_t i = 0; i < agent::JobTable::kMaxJobs; ++i) {
    auto child = os::spawn({"/bin/bash", "-c", "sleep 300 & wait"});
    ASSERT_TRUE(child) << child.error();
    pids.push_back(child->pid);
  }
  agent::JobTable::instance().locked([&](agent::JobMap& jobs) {
    for (std::size_t i = 0; i < pids.size(); ++i) {
      auto job = std::make_unique<agent::BackgroundJob>();
      job->handle = "bg-exit-" + std::to_string(i);
      job->pid = pids[i];
      jobs.emplace(job->handle, std::move(job));
    }
    return Outcome::ok();
  });

  std::vector<pid_t> alive_while_empty;
  bool seen_empty = false;
  std::thread watcher([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seen_empty && std::chrono::steady_clock::now() < give_up) {
      agent::JobTable::instance().locked([&](agent::JobMap& jobs) {
        if (!jobs.empty()) return Outcome::ok();
        seen_empty = true;
        for (pid_t pid : pids)
          if (!gone(pid)) alive_while_empty.push_back(pid);
        return Outcome::ok();
      });
      // Retaking the lock at once can starve the exit path of it on a loaded machine.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  agent::stop_all_jobs();
  watcher.join();
  EXPECT_TRUE(seen_empty);
  EXPECT_TRUE(alive_while_empty.empty())
      << alive_while_empty.size() << " jobs still ran after leaving the table";
}

TEST(Jobs, SpawnReportsAMissingProgramAsAnOsError) {
  auto r = os::spawn({"/nonexistent/program"});
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}
