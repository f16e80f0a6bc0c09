#pragma once
// The three ways a command runs: on the window thread inside the dispatcher, as a task on a worker
// thread, or as a task whose work moves to the blocking pool. Each answers its call exactly once.

#include <exception>
#include <functional>
#include <memory>

#include "bridge/args.h"
#include "bridge/outcome.h"
#include "bridge/task_runtime.h"
#include "shell/shell.h"

namespace corvantis::bridge {

// The code of a blocking job that ended abnormally; its text is the command's own.
inline constexpr const char* kJobFailed = "job_failed";

struct Call {
  shell::AppHandle& app;
  shell::Invocation inv;
  std::shared_ptr<shell::Responder> reply;
};

inline void answer(const Call& call, const Outcome& outcome) {
  if (outcome.is_ok()) call.reply->resolve(outcome.value());
  else call.reply->reject(outcome.error().text);
}

// Runs a body and answers once, whatever it does: a failure that escapes a body becomes an error text.
template <typename Body>
void run_and_answer(const Call& call, Body&& body) {
  try {
    answer(call, body());
  } catch (const std::exception& e) {
    call.reply->reject(call.inv.command + " failed: " + e.what());
  } catch (...) {
    call.reply->reject(call.inv.command + " failed");
  }
}

// Window-thread command: read, run, answer, before returning.
template <typename Fn>
void on_window_thread(Call&& call, Fn&& fn) {
  ArgReader args(call.inv.command, call.inv.args);
  run_and_answer(call, [&] { return fn(args); });
}

// Task command on a worker thread.
template <typename Fn>
void as_task(Call&& call, Fn fn) {
  TaskRuntime::instance().spawn([call = std::move(call), fn]() mutable {
    ArgReader args(call.inv.command, call.inv.args);
    run_and_answer(call, [&] { return fn(args); });
  });
}

// Task whose work runs on the blocking pool; `read` takes the arguments on the worker thread and returns
// the job, `failed_join` is the text for a job that ended abnormally (its code: kJobFailed).
template <typename Read>
void as_blocking_task(Call&& call, const char* failed_join, Read read) {
  TaskRuntime::instance().spawn([call = std::move(call), failed_join, read]() mutable {
    ArgReader args(call.inv.command, call.inv.args);
    std::function<Outcome()> job;
    try {
      job = read(args);
    } catch (...) {
      return answer(call, fail(failed_join, kJobFailed));
    }
    if (args.failed()) return call.reply->reject(args.error());
    auto result = std::make_shared<Outcome>(fail(failed_join, kJobFailed));
    TaskRuntime::instance().spawn_blocking(
        [job, result] { *result = job(); },
        [call = std::move(call), result, failed_join](bool joined) {
          if (!joined) *result = fail(failed_join, kJobFailed);
          answer(call, *result);
        });
  });
}

}  // namespace corvantis::bridge
