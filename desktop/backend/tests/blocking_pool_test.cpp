// The pool for blocking jobs: threads start as jobs need them, up to the bound, and end once idle.
#include "bridge/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
  bool wait_for(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return done_ >= n; });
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
  bridge::BlockingPool pool(4, 10s);
  EXPECT_EQ(pool.threads(), 0u) << "threads started before any job";

  // Four jobs that can only finish together: the pool must have grown to its bound.
  Meeting four(4);
  Counter done;
  std::atomic<int> met{0};
  for (int i = 0; i < 4; ++i)
    pool.post([&] {
      if (four.arrive_and_wait()) ++met;
      done.add();
    });
  ASSERT_TRUE(done.wait_for(4));
  EXPECT_EQ(met.load(), 4) << "the jobs did not run side by side";
  EXPECT_EQ(pool.threads(), 4u);

  // The idle threads take new work instead of more starting.
  for (int i = 0; i < 4; ++i) pool.post([&] { done.add(); });
  ASSERT_TRUE(done.wait_for(8));
  EXPECT_EQ(pool.threads(), 4u);
}

TEST(BlockingPool, AJobPastTheBoundWaitsForAThreadToComeFree) {
  bridge::BlockingPool pool(2, 10s);
  std::mutex gate;
  std::unique_lock held(gate);
  Counter started, done;
  for (int i = 0; i < 3; ++i)
    pool.post([&] {
      started.add();
      std::lock_guard pass(gate);
      done.add();
    });
  ASSERT_TRUE(started.wait_for(2));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pool.threads(), 2u) << "the pool grew past its bound";
  held.unlock();
  EXPECT_TRUE(done.wait_for(3)) << "the third job never ran";
}

TEST(BlockingPool, TwoJobsPostedBackToBackOntoOneIdleThreadStillRunSideBySide) {
  // One thread waits for work; two jobs that need each other arrive before it wakes. Both going to the
  // one waiting thread would leave the first blocked for ever.
  for (int round = 0; round < 200; ++round) {
    bridge::BlockingPool pool(8, 10s);
    Counter warm;
    pool.post([&] { warm.add(); });
    ASSERT_TRUE(warm.wait_for(1));
    Meeting two(2);
    Counter done;
    std::atomic<int> met{0};
    for (int i = 0; i < 2; ++i)
      pool.post([&] {
        if (two.arrive_and_wait()) ++met;
        done.add();
      });
    ASSERT_TRUE(done.wait_for(2));
    ASSERT_EQ(met.load(), 2) << "round " << round << ": the second job waited behind the first";
  }
}

TEST(BlockingPool, IdleThreadsEndAndANewJobStartsOneAgain) {
  bridge::BlockingPool pool(4, 20ms);
  Counter done;
  for (int i = 0; i < 3; ++i) pool.post([&] { done.add(); });
  ASSERT_TRUE(done.wait_for(3));
  EXPECT_TRUE(eventually([&] { return pool.threads() == 0; })) << "idle threads stayed";
  pool.post([&] { done.add(); });
  EXPECT_TRUE(done.wait_for(4));
}

TEST(BlockingPool, EndingThePoolWaitsForARunningJob) {
  std::atomic<bool> finished{false};
  Counter started;
  {
    bridge::BlockingPool pool(2, 10s);
    pool.post([&] {
      started.add();
      std::this_thread::sleep_for(100ms);
      finished = true;
    });
    ASSERT_TRUE(started.wait_for(1));
  }
  EXPECT_TRUE(finished.load()) << "the pool ended under a running job";
}
