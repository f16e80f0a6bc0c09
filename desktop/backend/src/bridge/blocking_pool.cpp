#include "bridge/blocking_pool.h"

#include <thread>

namespace corvantis::bridge {

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive)
    : max_threads_(max_threads == 0 ? 1 : max_threads), keep_alive_(keep_alive) {}

BlockingPool::~BlockingPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  queue_.clear();
  work_.notify_all();
  ended_.wait(lock, [this] { return threads_ == 0; });
}

void BlockingPool::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  // A waiting thread that was woken but has not taken its job yet no longer counts as idle, so two jobs
  // posted back to back never both go to one waiting thread while a second could start.
  if (queue_.size() > idle_ && threads_ < max_threads_) {
    ++threads_;
    try {
      std::thread([this] { run(); }).detach();
    } catch (...) {
      // Out of threads: a running one takes the job when it comes free; with none running, the caller
      // hears of it instead of waiting for an answer that never comes.
      if (--threads_ == 0) {
        queue_.pop_back();
        throw;
      }
    }
  }
  work_.notify_one();
}

std::size_t BlockingPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void BlockingPool::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    bool has_work =
        work_.wait_for(lock, keep_alive_, [this] { return stopping_ || !queue_.empty(); }) && !stopping_;
    --idle_;
    if (!has_work) break;
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // the job's captures go with it, before the thread waits for more work
    lock.lock();
  }
  if (--threads_ == 0) ended_.notify_all();
}

}  // namespace corvantis::bridge
