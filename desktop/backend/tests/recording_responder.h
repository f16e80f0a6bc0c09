#pragma once
// A responder that records the one answer of a call and lets a test wait for it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "shell/shell.h"

namespace corvantis::testing_support {

struct Answer {
  bool ok = false;
  Json value;         // when ok
  std::string error;  // when not ok
};

class RecordingResponder : public shell::Responder {
 public:
  void resolve(const Json& value) override { record(Answer{true, value, {}}); }
  void reject(const std::string& error) override { record(Answer{false, nullptr, error}); }

  // The answer, waiting up to the time-out for it; nothing when none came.
  std::optional<Answer> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [&] { return answer_.has_value(); });
    return answer_;
  }
  int answers() const { return count_.load(); }

 private:
  void record(Answer a) {
    std::lock_guard lock(mutex_);
    if (count_++ == 0) answer_ = std::move(a);
    cv_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<Answer> answer_;
  std::atomic<int> count_{0};
};

}  // namespace corvantis::testing_support
