#pragma once
// For the shell and launching tests: calls through the dispatcher with JSON arguments as the page sends
// them, and looks into /proc for what is still alive.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "bridge/dispatch.h"
#include "os/proc_scan.h"
#include "recording_responder.h"
#include "test_handle.h"

namespace corvantis::testing_support {

inline Answer dispatch(const std::string& command, const Json& args) {
  StateOnlyHandle app;
  auto reply = std::make_shared<RecordingResponder>();
  EXPECT_TRUE(
      bridge::dispatch_command(app, shell::Invocation{command, "main", Json::parse(args.dump())}, reply));
  auto answer = reply->wait(std::chrono::seconds(120));
  EXPECT_TRUE(answer.has_value()) << command << " was never answered";
  return answer.value_or(Answer{});
}

// Polls until the condition holds or about five seconds have passed.
template <class Pred>
bool eventually(Pred pred) {
  for (int i = 0; i < 500; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// Living members of the process group (zombies waiting for a reaper count as gone).
inline bool group_alive(pid_t pgid) { return !os::group_members(pgid).empty(); }

inline bool process_alive(pid_t pid) {
  for (const auto& p : os::list_processes())
    if (p.pid == pid) return p.state != 'Z';
  return false;
}

}  // namespace corvantis::testing_support
