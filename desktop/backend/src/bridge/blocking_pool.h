#pragma once
// Threads for jobs that wait on outside processes and connections. A thread starts when a job finds none
// waiting, up to a bound, and a thread left ten seconds without work ends: the bound is for a burst of long
// jobs, and a pool that started all of them at once took about 40 ms of processor time at the program's
// start, while its first screen still loaded. A job must not throw: one that does ends the program.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace corvantis::bridge {

class BlockingPool {
 public:
  BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive);
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;
  // Waits for every thread to finish its job and end; jobs still queued then are dropped unrun.
  ~BlockingPool();

  // Runs the job on a waiting thread, on a new one while fewer than the bound run, or else on the first
  // thread that comes free. False when no thread could be started and none runs: the job is dropped unrun.
  [[nodiscard]] bool post(std::function<void()> job);
  // The threads that run now, busy or waiting for work, and those of them waiting.
  std::size_t threads() const;
  std::size_t idle() const;

 private:
  void run();

  const std::size_t max_threads_;
  const std::chrono::milliseconds keep_alive_;
  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace corvantis::bridge
