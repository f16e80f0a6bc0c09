#pragma once
// The program's asynchronous runtime: a pool of worker threads for command tasks and a separate pool of
// blocking threads for work that waits on outside processes and connections. Built on first use and
// never torn down: a task still running when the process ends is simply not answered.

#include <functional>

namespace corvantis::bridge {

class TaskRuntime {
 public:
  static TaskRuntime& instance();
  // Runs the task on a worker thread; nobody keeps its handle.
  virtual void spawn(std::function<void()> task) = 0;
  // Runs the job on a blocking thread; `done` then runs on that same thread with true when the job ended
  // normally, false when it ended abnormally (a failure escaped it). When no thread could be started for
  // it, the job does not run and `done` runs at once, on the caller's thread, with false. Not handed to a
  // worker: an answer is a short step, and each hand-over between threads is a wake-up the caller waits for.
  virtual void spawn_blocking(std::function<void()> job, std::function<void(bool joined)> done) = 0;

 protected:
  virtual ~TaskRuntime() = default;
};

}  // namespace corvantis::bridge
