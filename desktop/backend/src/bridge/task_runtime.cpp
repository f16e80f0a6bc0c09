#include "bridge/task_runtime.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <memory>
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
    auto finish = std::make_shared<std::function<void(bool)>>(std::move(done));
    bool queued = blocking_.post([job = std::move(job), finish]() mutable {
      bool joined = true;
      try {
        job();
      } catch (...) {
        joined = false;
      }
      (*finish)(joined);
    });
    // No thread could be started for it: the caller still gets its answer, as for a job that failed.
    if (!queued) (*finish)(false);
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
