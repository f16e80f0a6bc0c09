#pragma once
// Calling the agent's local tools the way the page does (through the dispatcher, JSON arguments), and a
// scratch folder per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/dispatch.h"
#include "recording_responder.h"
#include "test_handle.h"

namespace corvantis::testing_support {

// The arguments travel as JSON text, as they do from the page (so 5 arrives as an unsigned number).
inline Answer call_tool(const std::string& command, const Json& args) {
  StateOnlyHandle app;
  auto reply = std::make_shared<RecordingResponder>();
  EXPECT_TRUE(
      bridge::dispatch_command(app, shell::Invocation{command, "main", Json::parse(args.dump())}, reply))
      << command;
  auto answer = reply->wait(std::chrono::seconds(60));
  EXPECT_TRUE(answer.has_value()) << command << " was never answered";
  EXPECT_EQ(reply->answers(), 1) << command;
  return answer.value_or(Answer{});
}

// The value of a call that must succeed; the test fails with the error text otherwise.
inline Json ok_value(const std::string& command, const Json& args) {
  Answer a = call_tool(command, args);
  EXPECT_TRUE(a.ok) << command << " " << args.dump() << " failed: " << a.error;
  return a.value;
}

// The error text of a call that must fail.
inline std::string error_text(const std::string& command, const Json& args) {
  Answer a = call_tool(command, args);
  EXPECT_FALSE(a.ok) << command << " " << args.dump() << " succeeded: " << a.value.dump();
  return a.error;
}

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("corvantis-agent-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    dir_ = std::filesystem::canonical(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path path(const std::string& relative) const { return dir_ / relative; }
  std::string str(const std::string& relative) const { return path(relative).string(); }
  std::filesystem::path put(const std::string& relative, const std::string& bytes) const {
    const auto p = path(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};

}  // namespace corvantis::testing_support
