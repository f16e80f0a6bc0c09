#include "bridge/task_runtime.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>

#include "bridge/blocking_pool.h"

namespace corvantis::bridge {
namespace {

class AsioRuntime : public TaskRuntime {
 public:
  AsioRuntime()
      : workers_(std::max(4u, std::thread::hardware_concurrency())),
        // Blocking jobs each hold a thread for their whole run (scripts, builds, host requests); a thread
        // left without work for a while ends.
        blocking_(64, std::chrono::seconds(10)) {}

  void spawn(std::function<void()> task) override { boost::asio::post(workers_, std::move(task)); }

  void spawn_blocking(std::function<void()> job, std::function<void(bool)> done) override {
    blocking_.post([job = std::move(job), done = std::move(done)]() mutable {
      bool joined = true;
      try {
        job();
      } catch (...) {
        joined = false;
      }
      done(joined);
    });
  }

 private:
  boost::asio::thread_pool workers_;
  BlockingPool blocking_;
};

}  // namespace

TaskRuntime& TaskRuntime::instance() {
  static TaskRuntime* runtime = new AsioRuntime();
  return *runtime;
}

}  // namespace corvantis::bridge
