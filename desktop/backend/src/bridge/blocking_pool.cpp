#include "bridge/blocking_pool.h"

#include <thread>

namespace corvantis::bridge {

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive)
    : max_threads_(max_threads == 0 ? 1 : max_threads), keep_alive_(keep_alive) {}

BlockingPool::~BlockingPool() {
  std::deque<std::function<void()>> dropped;
  std::unique_lock lock(mutex_);
  stopping_ = true;
  dropped.swap(queue_);
  work_.notify_all();
  ended_.wait(lock, [this] { return threads_ == 0; });
  lock.unlock();
  // The dropped jobs' captures go here, outside the lock: a capture that posts again would wait on it.
}

bool BlockingPool::post(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(job));
  // A woken thread counts as idle until it takes a job, and that job stays queued until then: comparing
  // the two, rather than asking whether any thread waits, starts a thread for the second of two jobs
  // posted back to back onto one waiting thread.
  if (queue_.size() <= idle_) {
    // Woken after the lock is let go: woken under it, the thread would only wait again, for the lock.
    lock.unlock();
    work_.notify_one();
    return true;
  }
  if (threads_ == max_threads_) return true;  // the first thread to come free takes it
  ++threads_;
  try {
    std::thread([this] { run(); }).detach();
  } catch (...) {
    // Out of threads: a running one takes the job when it comes free; with none running, nothing would.
    if (--threads_ == 0) {
      std::function<void()> unrun = std::move(queue_.back());
      queue_.pop_back();
      lock.unlock();
      return false;
    }
  }
  return true;
}

std::size_t BlockingPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

std::size_t BlockingPool::idle() const {
  std::lock_guard lock(mutex_);
  return idle_;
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
    // The job's captures go here, outside the lock: a capture whose end posts again would wait on it.
    job = nullptr;
    lock.lock();
  }
  // Under the lock: once it is let go, the pool's owner may already be ending it.
  if (--threads_ == 0) ended_.notify_all();
}

}  // namespace corvantis::bridge
