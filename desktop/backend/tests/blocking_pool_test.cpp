// The pool for blocking jobs: threads start as jobs need them, up to the bound, and end once idle.
#include "bridge/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace corvantis;
using namespace std::chrono_literals;

namespace {

// Jobs that each wait until `count` of them have arrived: they finish only when that many run at once.
class Meeting {
 public:
  explicit Meeting(int count) : count_(count) {}
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (++arrived_ >= count_) all_.notify_all();
    return all_.wait_for(lock, 10s, [this] { return arrived_ >= count_; });
  }

 private:
  const int count_;
  int arrived_ = 0;
  std::mutex mutex_;
  std::condition_variable all_;
};

class Counter {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++done_;
    changed_.notify_all();
  }
  bool wait_for(int n, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done_ >= n; });
  }

 private:
  int done_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
};

bool eventually(const std::function<bool()>& check) {
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    if (check()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return check();
}

}  // namespace

TEST(BlockingPool, StartsThreadsOnlyAsJobsNeedThemUpToItsBound) {
  Meeting four(4);
  Counter done;
  std::atomic<int> met{0};
  bridge::BlockingPool pool(4, 10s);  // last, so that it ends before what its jobs use
  EXPECT_EQ(pool.threads(), 0u) << "threads started before any job";

  // Four jobs that can only finish together: the pool must have grown to its bound.
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(pool.post([&] {
      if (four.arrive_and_wait()) ++met;
      done.add();
    }));
  ASSERT_TRUE(done.wait_for(4));
  EXPECT_EQ(met.load(), 4) << "the jobs did not run side by side";
  EXPECT_EQ(pool.threads(), 4u);
}

TEST(BlockingPool, AJobPastTheBoundWaitsForAThreadToComeFree) {
  std::mutex gate;
  std::unique_lock held(gate);
  Counter started, done;
  bridge::BlockingPool pool(2, 10s);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(pool.post([&] {
      started.add();
      { std::lock_guard pass(gate); }
      done.add();
    }));
  ASSERT_TRUE(started.wait_for(2));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pool.threads(), 2u) << "the pool grew past its bound";
  EXPECT_FALSE(started.wait_for(3, 0ms)) << "a third job ran while both threads were busy";
  held.unlock();
  EXPECT_TRUE(done.wait_for(3)) << "the third job never ran";
}

TEST(BlockingPool, WaitingThreadsTakeNewJobsAndOnlyTheRestStartThreads) {
  // Threads left waiting first, jobs posted back to back that can only finish together, threads after.
  // A pool that always starts a thread ends with too many; one that starts a thread only when none waits
  // gives two jobs to one waiting thread, and the first waits for ever for the second.
  struct Case {
    int waiting, jobs;
    std::size_t threads;
  };
  for (Case c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{1, 2, 2}, Case{2, 2, 2}, Case{2, 3, 3}}) {
    SCOPED_TRACE("waiting " + std::to_string(c.waiting) + ", jobs " + std::to_string(c.jobs));
    Meeting first(c.waiting), second(c.jobs);
    Counter done;
    std::atomic<int> met{0};
    bridge::BlockingPool pool(8, 10s);
    for (int i = 0; i < c.waiting; ++i)
      ASSERT_TRUE(pool.post([&] {
        first.arrive_and_wait();
        done.add();
      }));
    ASSERT_TRUE(done.wait_for(c.waiting));
    ASSERT_TRUE(eventually([&] { return pool.idle() == static_cast<std::size_t>(c.waiting); }));
    for (int i = 0; i < c.jobs; ++i)
      ASSERT_TRUE(pool.post([&] {
        if (second.arrive_and_wait()) ++met;
        done.add();
      }));
    ASSERT_TRUE(done.wait_for(c.waiting + c.jobs));
    EXPECT_EQ(met.load(), c.jobs) << "the jobs did not run side by side";
    EXPECT_EQ(pool.threads(), c.threads);
  }
}

TEST(BlockingPool, IdleThreadsEndAndANewJobStartsOneAgain) {
  Counter done;
  bridge::BlockingPool pool(4, 20ms);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.post([&] { done.add(); }));
  ASSERT_TRUE(done.wait_for(3));
  EXPECT_TRUE(eventually([&] { return pool.threads() == 0; })) << "idle threads stayed";
  ASSERT_TRUE(pool.post([&] { done.add(); }));
  EXPECT_TRUE(done.wait_for(4));
}

TEST(BlockingPool, EndingThePoolWaitsForARunningJobAndWakesTheWaitingThreads) {
  std::atomic<bool> finished{false};
  Counter started;
  auto begun = std::chrono::steady_clock::now();
  {
    bridge::BlockingPool pool(2, 1h);
    ASSERT_TRUE(pool.post([&] { started.add(); }));
    ASSERT_TRUE(eventually([&] { return pool.idle() == 1; }));
    ASSERT_TRUE(pool.post([&] {
      started.add();
      std::this_thread::sleep_for(100ms);
      finished = true;
    }));
    ASSERT_TRUE(started.wait_for(2));
  }
  EXPECT_TRUE(finished.load()) << "the pool ended under a running job";
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 60s) << "the waiting thread was not woken to end";
}
