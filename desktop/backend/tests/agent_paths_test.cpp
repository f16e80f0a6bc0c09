// Path checks and error texts shared by the agent tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "agent/paths.h"

namespace fs = std::filesystem;

namespace corvantis::agent {
namespace {

class AgentPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvantis-paths-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "dir");
    std::ofstream(root_ / "dir" / "f.txt") << "x";
    fs::create_symlink(root_ / "dir", root_ / "link");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(AgentPaths, OsErrorTextHasMessageAndCode) {
  EXPECT_EQ(os::error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os::error_text(std::error_code(EACCES, std::generic_category())),
            "Permission denied (os error 13)");
}

TEST_F(AgentPaths, ResolveExistingPathTakesTheTextUnchanged) {
  const std::string file = (root_ / "link" / "f.txt").string();
  auto ok = resolve_existing_path(file);
  ASSERT_TRUE(ok.ok()) << ok.error;
  EXPECT_EQ(ok.path, fs::canonical(root_ / "dir" / "f.txt"));
  EXPECT_EQ(resolve_existing_path(" " + file).error, "Path does not exist:  " + file);
  EXPECT_EQ(resolve_existing_path("").error, "Path does not exist: ");
}

TEST_F(AgentPaths, ValidatePathTrimsAndNeedsAnAbsolutePath) {
  const std::string dir = (root_ / "link").string();
  auto ok = validate_path("\t " + dir + " \n");
  ASSERT_TRUE(ok.ok()) << ok.error;
  EXPECT_EQ(ok.path, fs::canonical(root_ / "dir"));
  EXPECT_EQ(validate_path(" rel/x ").error, "Path must be absolute:  rel/x ");
  EXPECT_EQ(validate_path(" " + dir + "/nope").error, "Path does not exist:  " + dir + "/nope");
}

TEST_F(AgentPaths, ALinkLoopReadsAsMissing) {
  // stat fails on a loop too, so the loop reads as missing; canonicalising a path that stats but cannot
  // be resolved is reported with the system's text.
  fs::create_symlink(root_ / "loop", root_ / "loop");
  EXPECT_EQ(validate_path((root_ / "loop").string()).error,
            "Path does not exist: " + (root_ / "loop").string());
  EXPECT_EQ(canonical_path(root_ / "nope").error, "No such file or directory (os error 2)");
}

TEST_F(AgentPaths, DisplayPathIsLossyTextWithoutExtendedPrefix) {
  EXPECT_EQ(display_path(fs::path("/a/b")), "/a/b");
  EXPECT_EQ(display_path(fs::path("/a/\xFF")), "/a/\xEF\xBF\xBD");
  EXPECT_EQ(display_path(fs::path("\\\\?\\C:\\x")), "C:\\x");
}

}  // namespace
}  // namespace corvantis::agent
