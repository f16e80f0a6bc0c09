// read_file_lines and edit_file through the dispatcher.
#include <fcntl.h>
#include <sys/stat.h>

#include "agent/fileops.h"
#include "agent_test_support.h"

namespace fs = std::filesystem;
using corvantis::Json;
using namespace corvantis::testing_support;

namespace {

// Lines count from 1 and each ends with end, the last one too. A shorter run is an exact prefix of
// a longer one, so numbered(400) can stand for the first 400 lines of numbered(1000).
std::string numbered(int count, const char* end = "\n") {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "line " + std::to_string(i) + end;
  return s;
}

class LineEditor : public ScratchDir {
 protected:
  void TearDown() override {
    // The hooks in these tests capture locals by reference. One left installed would run in a
    // later test against variables that no longer exist, so it is cleared before anything else.
    corvantis::agent::fileops::set_fault_hook(nullptr);
    ScratchDir::TearDown();
  }
  // extra is a copy that gets the path added, so callers pass just offset and limit.
  Json read(const std::string& file, Json extra = Json::object()) {
    extra["path"] = str(file);
    return ok_value("read_file_lines", extra);
  }
};

TEST_F(LineEditor, ReadWindowTable) {
  put("empty.txt", "");
  put("ten.txt", numbered(10));
  put("thousand.txt", numbered(1000));
  put("many.txt", numbered(3000));
  put("crlf.txt", "a\r\nb\r\n");
  // The reply ends each line with "\n" even where the file does not: "a\nb" reads as two lines,
  // "a\nb\n".
  put("nobreak.txt", "a\nb");
  // The byte 0xFF cannot occur in UTF-8. Reading shows it as U+FFFD, while edit_file refuses such
  // a file (last row of EditTable), since writing the replaced text back would alter bytes nobody
  // asked to change.
  put("bad.txt", "ok\xFF\n");
  struct Case {
    std::string file;
    Json args;
    // Both ends are 1-based and inclusive, and 0 to 0 stands for an empty file. Offset 0 counts as
    // 1 and limit 0 as 1, so offset 3 with limit 0 gives 3 to 3. Null works like a missing
    // argument. Without a limit 400 lines come back, and a limit of 5000 is cut to 2000.
    std::uint64_t start, end, total;
    // Tells whether lines follow the window, not whether some were skipped before it: offset 10 in
    // a ten-line file is not truncated.
    bool truncated;
    std::string text;  // checked when not empty, or when the file is empty
  } cases[] = {
      {"empty.txt", Json::object(), 0, 0, 0, false, ""},
      {"ten.txt", {{"offset", 10}}, 10, 10, 10, false, "line 10\n"},
      {"ten.txt", {{"offset", 0}, {"limit", 2}}, 1, 2, 10, true, "line 1\nline 2\n"},
      {"ten.txt", {{"offset", 3}, {"limit", 0}}, 3, 3, 10, true, "line 3\n"},
      {"ten.txt", {{"offset", nullptr}, {"limit", nullptr}}, 1, 10, 10, false, numbered(10)},
      {"thousand.txt", Json::object(), 1, 400, 1000, true, numbered(400)},
      {"many.txt", {{"limit", 5000}}, 1, 2000, 3000, true, numbered(2000)},
      {"crlf.txt", Json::object(), 1, 2, 2, false, "a\nb\n"},
      {"nobreak.txt", Json::object(), 1, 2, 2, false, "a\nb\n"},
      {"bad.txt", Json::object(), 1, 1, 1, false, "ok\uFFFD\n"},
  };
  for (const auto& c : cases) {
    const Json r = read(c.file, c.args);
    const Json expected = {{"path", str(c.file)}, {"text", c.text},         {"start_line", c.start},
                           {"end_line", c.end},   {"total_lines", c.total}, {"truncated", c.truncated}};
    // Comparing the dumps covers the whole reply, so a missing, extra or different key fails the
    // row.
    EXPECT_EQ(r.dump(), expected.dump()) << c.file << " " << c.args.dump();
  }
}

TEST_F(LineEditor, ReadBudgetSizeCapAndRefusals) {
  // A first line over the text budget still comes back whole: 200001 characters plus the line
  // break make 200002. Otherwise a reader could not get past such a line.
  const std::string huge(200001, 'h');
  put("long-first.txt", huge + "\nsecond\n");
  put("budget.txt",
      std::string(150000, 'a') + "\n" + std::string(49999, 'b') + "\nc\n");  // 150001 + 50000 = 200001
  Json r = read("long-first.txt");
  EXPECT_EQ(r["end_line"], 1);
  EXPECT_EQ(r["text"].get<std::string>().size(), 200002u);
  r = read("budget.txt");
  EXPECT_EQ(r["end_line"], 1);
  EXPECT_EQ(r["truncated"], true);

  std::string max(20971520, 'z');
  max[0] = '\n';
  put("max.txt", max);
  put("over.txt", max + "z");
  EXPECT_EQ(read("max.txt", {{"limit", 1}})["total_lines"], 2);
  std::string binary = "text" + std::string(5000, 'x');
  // Index 4095 is the 4096th byte, so a binary check that looked at a shorter prefix would miss
  // this NUL.
  binary[4095] = '\0';
  put("bin.dat", binary);
  fs::create_directory(path("dir"));
  put("ten.txt", numbered(10));
  put("empty.txt", "");
  // An offset past the end is an error, not an empty window. That holds for the empty file at
  // offset 2, although the same file reads without error when no offset is given.
  struct Case {
    Json args;
    std::string error;
  } cases[] = {
      {{{"path", str("over.txt")}},
       "File too large to read (20971521 bytes, max 20971520). Use search_text to find the part you need."},
      {{{"path", str("bin.dat")}}, "This is a binary file, not text."},
      {{{"path", str("dir")}}, "Path is not a file"},
      {{{"path", str("ten.txt")}, {"offset", 11}}, "offset 11 is past the end of the file (10 lines)"},
      {{{"path", str("empty.txt")}, {"offset", 2}}, "offset 2 is past the end of the file (0 lines)"},
      {{{"path", "ten.txt"}}, "Path must be absolute: ten.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text("read_file_lines", c.args), c.error) << c.args.dump();
}

TEST_F(LineEditor, EditTable) {
  struct Case {
    // Matches are counted without overlap: in "aaaa" the text "aa" is found at 0 and 2, which
    // makes 2 and not 3, and replacing both gives "bb".
    std::string content;
    std::string from, to;
    // nullopt leaves replaceAll out of the request and false sends it. Both must refuse a text
    // that occurs more than once.
    std::optional<bool> all;
    std::string error;  // empty: success
    std::string after;  // the file afterwards
    // Compared for successful rows only.
    std::uint64_t replacements;
  } cases[] = {
      {"one two three", "two", "2", std::nullopt, "", "one 2 three", 1},
      // CRLF retry: the text sent with "\n" finds the CRLF text, the new text gets CRLF, never "\r\r\n".
      {"a\r\nb\r\nc\r\n", "a\nb", "x\ny", std::nullopt, "", "x\r\ny\r\nc\r\n", 1},
      {"a\r\nb\r\nc\r\n", "a\nb", "x\r\ny", std::nullopt, "", "x\r\ny\r\nc\r\n", 1},
      {"a\r\nb\r\n", "a\r\nb\n", "q", std::nullopt,  // a "\r" in old_text: no retry
       "old_text was not found in the file. Read the file again and copy the text exactly, including spaces "
       "and line breaks.",
       "a\r\nb\r\n", 0},
      {"x y x y x", "x", "z", std::nullopt,
       "old_text appears 3 times. Include more surrounding lines so it is unique, or set replace_all to "
       "true.",
       "x y x y x", 0},
      {"x y x y x", "x", "z", true, "", "z y z y z", 3},
      {"x y x", "x", "z", false,
       "old_text appears 2 times. Include more surrounding lines so it is unique, or set replace_all to "
       "true.",
       "x y x", 0},
      {"aaaa", "aa", "b", std::nullopt,
       "old_text appears 2 times. Include more surrounding lines so it is unique, or set replace_all to "
       "true.",
       "aaaa", 0},
      {"aaaa", "aa", "b", true, "", "bb", 2},
      {"a   b", "   ", "_", std::nullopt, "", "a_b", 1},  // blanks are searched unchanged
      {"abc", "", "x", std::nullopt, "old_text is empty. To create a file use write_local_file.", "abc", 0},
      {"abc", "b", "b", std::nullopt, "old_text and new_text are identical: nothing to change.", "abc", 0},
      {"ok\xFF", "ok", "no", std::nullopt, "Cannot read as text: stream did not contain valid UTF-8",
       "ok\xFF", 0},
  };
  int i = 0;
  for (const auto& c : cases) {
    // A fresh file for each row keeps one edit from feeding the next.
    const std::string name = "e" + std::to_string(i++) + ".txt";
    put(name, c.content);
    // The request keys are camel case, while the error texts say old_text and replace_all.
    Json args = {{"path", str(name)}, {"oldText", c.from}, {"newText", c.to}};
    if (c.all) args["replaceAll"] = *c.all;
    const Answer a = call_tool("edit_file", args);
    if (c.error.empty()) {
      EXPECT_TRUE(a.ok) << a.error;
      // bytes_written is the size of the whole file after the edit, not of the inserted text: "one
      // 2 three" gives 11.
      EXPECT_EQ(
          a.value.dump(),
          Json({{"path", str(name)}, {"replacements", c.replacements}, {"bytes_written", c.after.size()}})
              .dump());
    } else {
      EXPECT_EQ(a.error, c.error) << c.content;
    }
    // Checked for refused rows too, where the file must still hold its first content.
    EXPECT_EQ(slurp(path(name)), c.after) << c.content;
  }
}

TEST_F(LineEditor, EditSizeCapModeAndLinks) {
  std::string max(5242880, 'm');
  // Six bytes replace six, so the file stays at exactly 5242880 bytes, the largest size that may
  // be edited. One more byte in over.txt is refused.
  max.replace(0, 6, "target");
  put("max.txt", max);
  put("over.txt", max + "m");
  EXPECT_EQ(call_tool("edit_file", {{"path", str("max.txt")}, {"oldText", "target"}, {"newText", "T"}}).error,
            "");
  EXPECT_EQ(error_text("edit_file", {{"path", str("over.txt")}, {"oldText", "target"}, {"newText", "T"}}),
            "File too large to edit (5242881 bytes, max 5242880)");

  put("real.txt", "keep mode");
  ::chmod(str("real.txt").c_str(), 0600);
  fs::create_symlink(path("real.txt"), path("alias.txt"));
  const Json r =
      ok_value("edit_file", {{"path", str("alias.txt")}, {"oldText", "mode"}, {"newText", "MODE"}});
  // The reply names the file the link leads to. Renaming a new file onto alias.txt itself would
  // turn the link into a plain file and leave real.txt unchanged, which the next two checks rule
  // out.
  EXPECT_EQ(r["path"], str("real.txt"));
  EXPECT_TRUE(fs::is_symlink(path("alias.txt")));
  EXPECT_EQ(slurp(path("real.txt")), "keep MODE");
  struct stat st;
  ::stat(str("real.txt").c_str(), &st);
  // The mask drops the file type and keeps the permission bits. A file that replaces another by
  // rename brings its own mode, so the old mode has to be carried over.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(LineEditor, AnEditWhoseWriteFailsLeavesTheOriginalIntact) {
  put("src.txt", "before the edit\n");
  for (const char* step : {"write", "rename"}) {
    // A nonzero return makes the named step fail with that errno, and 0 lets it run. On Linux EIO
    // is 5, the number in the expected message.
    corvantis::agent::fileops::set_fault_hook(
        [step](std::string_view s, const fs::path&) { return s == step ? EIO : 0; });
    EXPECT_EQ(
        error_text("edit_file", {{"path", str("src.txt")}, {"oldText", "before"}, {"newText", "after"}}),
        "Input/output error (os error 5)");
    EXPECT_EQ(slurp(path("src.txt")), "before the edit\n") << step;
  }
  corvantis::agent::fileops::set_fault_hook(nullptr);
  // src.txt must be the only entry, after a failure in either step.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "a temporary file was left behind";
}

}  // namespace

// Another writer appends between the edit's read and its write: the edit is refused and the appended line
// stays, with no temporary file left. write_file replaces whole files by intent and keeps doing so.
TEST_F(LineEditor, AChangeMadeDuringTheEditIsKeptAndTheEditRefused) {
  put("log.txt", "a\nb\n");
  bool appended = false;
  corvantis::agent::fileops::set_fault_hook([&](std::string_view step, const fs::path& target) {
    // The hook runs before the rename, when the edit has already read the file. The flag limits
    // the append to one per round.
    if (step == "rename" && !appended) {
      // The temporary stream closes at the end of this statement, so the line is in the file
      // before the hook returns.
      std::ofstream(target, std::ios::app) << "c\n";
      appended = true;
    }
    return 0;
  });
  EXPECT_EQ(error_text("edit_file", {{"path", str("log.txt")}, {"oldText", "a\n"}, {"newText", "A\n"}}),
            corvantis::agent::fileops::kChangedMeanwhile);
  EXPECT_EQ(slurp(path("log.txt")), "a\nb\nc\n");
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"log.txt"});

  // Arms the hook again. Without this write_file would meet no other writer, and the check of
  // appended below proves that it did.
  appended = false;
  ok_value("write_file", {{"path", str("log.txt")}, {"content", "whole\n"}});
  EXPECT_TRUE(appended);
  EXPECT_EQ(slurp(path("log.txt")), "whole\n");
  corvantis::agent::fileops::set_fault_hook(nullptr);
  EXPECT_EQ(ok_value("edit_file",
                     {{"path", str("log.txt")}, {"oldText", "whole"}, {"newText", "part"}})["replacements"],
            1);
  EXPECT_EQ(slurp(path("log.txt")), "part\n");
}

// A change that keeps the size and puts back the modification time (as a tool that preserves times does,
// or a second write within one clock tick) is refused as well.
TEST_F(LineEditor, AChangeThatKeepsSizeAndTimesIsSeenToo) {
  put("same.txt", "x = 1\n");
  struct stat before {};
  ::stat(str("same.txt").c_str(), &before);
  corvantis::agent::fileops::set_fault_hook([&](std::string_view step, const fs::path& target) {
    if (step == "rename") {
      // Opening with in and out does not truncate. The six bytes are overwritten in place, so
      // inode and size stay as they were.
      std::ofstream(target, std::ios::in | std::ios::out) << "x = 2\n";
      // With the modification time put back too, a check of size, inode and that time alone would
      // let the edit overwrite "x = 2".
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    }
    return 0;
  });
  EXPECT_EQ(error_text("edit_file", {{"path", str("same.txt")}, {"oldText", "x"}, {"newText", "y"}}),
            corvantis::agent::fileops::kChangedMeanwhile);
  EXPECT_EQ(slurp(path("same.txt")), "x = 2\n");
  corvantis::agent::fileops::set_fault_hook(nullptr);
}
