// write_bytes through the dispatcher: the path checks before the Base64 text, the strict decoder's
// reasons, the size limit, and a write that never leaves a torn file.
#include <sys/stat.h>
#include <unistd.h>

#include "agent/fileops.h"
#include "agent_test_support.h"
#include "os/error_text.h"
#include "base/base64.h"

namespace fs = std::filesystem;
using corvantis::base64_encode;
using corvantis::Json;
using namespace corvantis::testing_support;

namespace {

class WriteBytes : public ScratchDir {
 protected:
  void TearDown() override {
    corvantis::agent::fileops::set_fault_hook(nullptr);
    ScratchDir::TearDown();
  }
  static Json args(const std::string& path, const std::string& b64) {
    return {{"path", path}, {"contentsBase64", b64}};
  }
};

TEST_F(WriteBytes, WritesDecodedBytesAndReportsTheCanonicalPath) {
  const std::string bytes("\x00\xff\x10png", 6);
  Json r = ok_value("write_bytes", args("  " + str("img.png") + "\t", base64_encode(bytes)));
  EXPECT_EQ(r["path"], str("img.png"));
  EXPECT_EQ(r["bytes_written"], 6);
  EXPECT_EQ(slurp(path("img.png")), bytes);

  // An existing file is replaced whole; empty contents give an empty file.
  r = ok_value("write_bytes", args(str("img.png"), ""));
  EXPECT_EQ(r["bytes_written"], 0);
  EXPECT_TRUE(fs::exists(path("img.png")));
  EXPECT_EQ(fs::file_size(path("img.png")), 0u);
}

TEST_F(WriteBytes, RelativePathIsWrittenInTheWorkingFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  Json r = ok_value("write_bytes", args("bare.bin", base64_encode("abc")));
  fs::current_path(before);
  EXPECT_EQ(r["path"], str("bare.bin"));
  EXPECT_EQ(slurp(path("bare.bin")), "abc");
}

TEST_F(WriteBytes, ChecksThePathBeforeTheContents) {
  fs::create_directory(path("folder"));
  struct Case {
    std::string path, b64, error;
  } cases[] = {
      {"   ", "QQ==", "Empty path"},
      {"", "QQ==", "Empty path"},
      {str("folder"), "not base64!", "Path is a directory"},
      {str("missing/x.bin"), "not base64!", "Parent directory does not exist: " + str("missing")},
      {str("x.bin"), "QQ", "Invalid base64: invalid length"},
      {str("x.bin"), "QQ=", "Invalid base64: invalid length"},
      {str("x.bin"), "QR==", "Invalid base64: invalid last symbol 82, offset 1"},
      {str("x.bin"), "Q===", "Invalid base64: invalid padding"},
      {str("x.bin"), "QQ==QQ==", "Invalid base64: invalid symbol 81, offset 4"},
      {str("x.bin"), "QQ-=", "Invalid base64: invalid symbol 45, offset 2"},
      {str("x.bin"), " QQ==", "Invalid base64: invalid symbol 32, offset 0"},  // not trimmed
      {str("x.bin"), "QQ==\n", "Invalid base64: invalid symbol 10, offset 4"},
      {str("x.bin"), "QU\xc3\xa9=", "Invalid base64: invalid symbol 195, offset 2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_text("write_bytes", args(c.path, c.b64)), c.error) << c.path << " " << c.b64;
  EXPECT_FALSE(fs::exists(path("x.bin")));
}

TEST_F(WriteBytes, LimitIsTwentyMillionDecodedBytes) {
  const std::string limit(20'000'000, 'z');
  Json r = ok_value("write_bytes", args(str("big.bin"), base64_encode(limit)));
  EXPECT_EQ(r["bytes_written"], 20'000'000);
  EXPECT_EQ(fs::file_size(path("big.bin")), 20'000'000u);
  EXPECT_EQ(error_text("write_bytes", args(str("over.bin"), base64_encode(limit + "z"))),
            "Content too large (20000001 bytes, max 20000000)");
  EXPECT_FALSE(fs::exists(path("over.bin")));
}

TEST_F(WriteBytes, FailedWriteKeepsTheOldFileWhole) {
  put("keep.bin", "old bytes");
  corvantis::agent::fileops::set_fault_hook(
      [](std::string_view step, const fs::path&) { return step == "write" ? ENOSPC : 0; });
  EXPECT_EQ(error_text("write_bytes", args(str("keep.bin"), base64_encode("new and longer bytes"))),
            corvantis::os::error_text(ENOSPC));
  EXPECT_EQ(slurp(path("keep.bin")), "old bytes");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporary file
}

TEST_F(WriteBytes, KeepsModeWritesThroughLinksAndRefusesReadOnlyFiles) {
  put("target.bin", "x");
  fs::permissions(path("target.bin"), fs::perms(0640));
  fs::create_symlink(path("target.bin"), path("link.bin"));
  Json r = ok_value("write_bytes", args(str("link.bin"), base64_encode("through")));
  EXPECT_EQ(r["path"], str("target.bin"));
  EXPECT_EQ(slurp(path("target.bin")), "through");
  EXPECT_TRUE(fs::is_symlink(path("link.bin")));
  struct stat st;
  ASSERT_EQ(::stat(path("target.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  if (::geteuid() == 0) GTEST_SKIP() << "root writes a read-only file anyway";
  put("ro.bin", "ro");
  fs::permissions(path("ro.bin"), fs::perms(0444));
  EXPECT_EQ(error_text("write_bytes", args(str("ro.bin"), base64_encode("no"))),
            "Permission denied (os error 13)");
  EXPECT_EQ(slurp(path("ro.bin")), "ro");
}

TEST_F(WriteBytes, ArgumentsMustBeTexts) {
  Answer a = call_tool("write_bytes", {{"path", 5}, {"contentsBase64", "QQ=="}});
  EXPECT_FALSE(a.ok);
  a = call_tool("write_bytes", {{"path", str("a")}});
  EXPECT_FALSE(a.ok);
}

}  // namespace
