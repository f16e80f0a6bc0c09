#pragma once
// The three ways a command runs: on the window thread inside the dispatcher, as a task on a worker
// thread, or as a task whose work moves to the blocking pool. Each answers its call exactly once.

#include <exception>
#include <functional>
#include <memory>
#include <string>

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

// Overwrites every text inside the value with zeros.
void wipe_texts(Json& value);

inline void answer(const Call& call, const Outcome& outcome) {
  if (outcome.is_ok())
    call.reply->resolve(outcome.value());
  else
    call.reply->reject(outcome.error().text);
}

// Runs a body and answers once, whatever it does: a failure that escapes a body becomes an error text.
template <typename Body>
void run_and_answer(const Call& call, Body&& body) {
  try {
    Outcome outcome = body();
    answer(call, outcome);
    // The page has its answer: the program's copy of a secret in it goes.
    if (call.inv.carries_secret && outcome.is_ok()) wipe_texts(outcome.value());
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

// What the page reads when a blocking job ends abnormally: a fixed text, or a text followed by the
// failure's own description.
struct JoinFailure {
  JoinFailure(const char* fixed) : text(fixed) {}
  static JoinFailure described(const char* prefix) {
    JoinFailure f(prefix);
    f.with_description = true;
    return f;
  }
  std::string answer(const std::string& description) const {
    return with_description ? text + description : text;
  }
  std::string text;
  bool with_description = false;
};

// The description of the failure being handled (inside a catch block).
inline std::string current_failure() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "the job ended abnormally";
  }
}

// Task whose work runs on the blocking pool: its arguments are read, the job run and the call answered on
// one blocking thread, never on the window thread and without waiting for a worker. `read` takes the
// arguments and returns the job, `failed_join` is the text for a job that ended abnormally (its code:
// kJobFailed).
template <typename Read>
void as_blocking_task(Call&& call, JoinFailure failed_join, Read read) {
  auto shared = std::make_shared<Call>(std::move(call));
  auto result = std::make_shared<Outcome>(fail(failed_join.answer("the job did not run"), kJobFailed));
  auto failure = std::make_shared<std::string>("the job did not run");
  TaskRuntime::instance().spawn_blocking(
      [shared, failed_join, read, result, failure] {
        ArgReader args(shared->inv.command, shared->inv.args);
        std::function<Outcome()> job;
        try {
          job = read(args);
        } catch (...) {
          *result = fail(failed_join.answer(current_failure()), kJobFailed);
          return;
        }
        if (args.failed()) {
          *result = fail(args.error());
          return;
        }
        try {
          *result = job();
        } catch (...) {
          *failure = current_failure();
          throw;  // the runtime still sees the job end abnormally
        }
      },
      [shared, result, failure, failed_join](bool joined) {
        if (!joined) *result = fail(failed_join.answer(*failure), kJobFailed);
        answer(*shared, *result);
      });
}

}  // namespace corvantis::bridge
