// save_local_report through the dispatcher: the name rules, the size range, unique numbering, and a
// report that never replaces or follows what is already in the folder.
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

// Points HOME and XDG_CONFIG_HOME into the scratch folder, so reports land there and not in the
// real documents folder. The environment belongs to the whole process, so the old values are kept
// and put back.
class LocalReport : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* v = std::getenv(name);
      // Copied into a string because setenv may invalidate the pointer from getenv. nullopt marks
      // a variable that was not set, which TearDown unsets instead of leaving it empty.
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("HOME", str("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", str("config").c_str(), 1);
    // $HOME is written literally here, and whoever reads the file has to expand it. The result
    // must be home/Docs, as reports() expects.
    put("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  }
  void TearDown() override {
    corvantis::agent::fileops::set_fault_hook(nullptr);
    for (auto& [name, v] : saved_) v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
    ScratchDir::TearDown();
  }
  // The fixture does not create this folder. Tests that plant entries before the first save create
  // it themselves.
  fs::path reports() const { return path("home/Docs/Corvantis"); }
  static Json args(const std::string& name, const std::string& b64 = base64_encode("# report")) {
    return {{"fileName", name}, {"contentsBase64", b64}};
  }
  // The name the report was saved under.
  std::string saved(const std::string& name) {
    const Json r = ok_value("save_local_report", args(name));
    const fs::path p = r.get<std::string>();
    // The parent must be exactly the reports folder, so a name that kept a path part such as "../"
    // fails here.
    EXPECT_EQ(p.parent_path(), reports());
    EXPECT_EQ(slurp(p), "# report");
    return p.filename().string();
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(LocalReport, CleansTheName) {
  struct Case {
    // The stem is cut to 80 characters and then trimmed: 79 letters plus a blank end as 79
    // letters. Characters count, not bytes, so "é" and 79 more letters fit in 81 bytes. A stem of
    // only dots and blanks becomes "Report". Windows device names get a "_" in any letter case,
    // but COM0 and CONSOLE are not among them.
    std::string given, saved;
  } cases[] = {
      {"Weekly.DOCX", "Weekly.docx"},
      {"  plan.v2.md \n", "plan.v2.md"},
      {". . ..md", "Report.md"},
      {".DOCX", "Report.docx"},
      {"con.md", "_con.md"},
      {"../../escape.md", "escape.md"},  // a name never leads out of the reports folder
      {"..\\up\\x.md", "up x.md"},
      {"LpT9.md", "_LpT9.md"},
      {"COM0.md", "COM0.md"},
      {"CONSOLE.md", "CONSOLE.md"},
      {"a\tb\n\nc\u00a0 d.md", "a b c d.md"},
      {"q<>:\"|?*x.md", "q x.md"},
      {std::string(79, 'a') + " .bbbbbbbbbbbbbbbbbbbb.md", std::string(79, 'a') + ".md"},
      {std::string(100, 'n') + ".md", std::string(80, 'n') + ".md"},
      {"\xc3\xa9" + std::string(99, 'e') + ".md", "\xc3\xa9" + std::string(79, 'e') + ".md"},
  };
  // All rows save into one folder, so the expected names must differ from each other. A repeated
  // one would come back with " (2)".
  for (const auto& c : cases) EXPECT_EQ(saved(c.given), c.saved) << c.given;
}

TEST_F(LocalReport, RefusesNamesAndContentsOutOfRange) {
  struct Case {
    // "README" has no dot at all, while "notes." has an empty extension, hence the two errors.
    // Contents of blanks alone count as size zero. A line break inside the base64 is an invalid
    // symbol (10, at offset 4), though blanks around it are accepted.
    Json args;
    std::string error;
  } cases[] = {
      {args("README"), "Missing extension"},
      {args("notes."), "Unsupported extension"},
      {args("notes.txt"), "Unsupported extension"},
      {args("notes.md", ""), "Report size out of range"},
      {args("notes.md", "  \n"), "Report size out of range"},
      {args("notes.md", "QQ"), "Invalid base64: invalid length"},
      {args("notes.md", "QUJD\nREVG"), "Invalid base64: invalid symbol 10, offset 4"},
      {args("notes.md", base64_encode(std::string(20 * 1024 * 1024 + 1, 'r'))), "Report size out of range"},
  };
  // The output is cut because one row carries over 20 MiB of contents.
  for (const auto& c : cases)
    EXPECT_EQ(error_text("save_local_report", c.args), c.error) << c.args.dump().substr(0, 80);
  EXPECT_FALSE(fs::exists(reports() / "notes.md"));
}

TEST_F(LocalReport, AcceptsTheLargestReportAndBlanksAroundTheContents) {
  // The limit applies to the decoded bytes; the base64 text is about a third longer.
  Json r = ok_value("save_local_report", args("big.md", base64_encode(std::string(20 * 1024 * 1024, 'r'))));
  EXPECT_EQ(fs::file_size(r.get<std::string>()), 20u * 1024 * 1024);
  r = ok_value("save_local_report", args("small.md", " \r\n" + base64_encode("hi") + "\n\t"));
  EXPECT_EQ(slurp(r.get<std::string>()), "hi");
}

TEST_F(LocalReport, NumbersTakenNamesAndStopsAtNinetyNine) {
  EXPECT_EQ(saved("Task.md"), "Task.md");
  EXPECT_EQ(saved("Task.md"), "Task (2).md");
  fs::create_directory(reports() / "Task (3).md");  // a folder takes the name too
  EXPECT_EQ(saved("Task.md"), "Task (4).md");
  // Fills the last free numbers. With Task.md, 2, the folder 3 and 4 this makes 99 entries, and no
  // "(100)" is tried.
  for (int n = 5; n <= 99; ++n) put("home/Docs/Corvantis/Task (" + std::to_string(n) + ").md", "x");
  EXPECT_EQ(error_text("save_local_report", args("Task.md")), "Too many reports with this name");
  EXPECT_EQ(slurp(reports() / "Task.md"), "# report");
  // Nothing of the refused report is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(reports()), fs::directory_iterator()), 99);
}

TEST_F(LocalReport, LinkAtTheNameIsNeitherFollowedNorReplaced) {
  fs::create_directories(reports());
  put("victim.md", "keep");
  fs::create_symlink(path("victim.md"), reports() / "Link.md");
  // This link leads nowhere, so fs::exists, which follows links, would call the name free. It must
  // count as taken, and nothing may be created at its target.
  fs::create_symlink(path("nowhere.md"), reports() / "Link (2).md");
  EXPECT_EQ(saved("Link.md"), "Link (3).md");
  EXPECT_EQ(slurp(path("victim.md")), "keep");
  EXPECT_FALSE(fs::exists(path("nowhere.md")));
  EXPECT_TRUE(fs::is_symlink(reports() / "Link.md"));
}

// File systems without the no-replace rename (and some without hard links, FUSE and network mounts
// among them) still get the report whole, under a free name, with nothing else left in the folder.
TEST_F(LocalReport, SavesWhereTheNoReplaceRenameOrLinksAreMissing) {
  struct Case {
    // The two errors are what the hook returns for each operation; 0 lets the link go ahead.
    const char* name;
    int rename_err;
    int link_err;
  } cases[] = {
      {"Rename EINVAL", EINVAL, 0},       {"Rename ENOSYS", ENOSYS, 0},
      {"No links EPERM", EINVAL, EPERM},  {"No links ENOSYS", ENOSYS, ENOSYS},
      {"No links EINVAL", EPERM, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> steps;
    corvantis::agent::fileops::set_fault_hook([&](std::string_view step, const fs::path&) {
      steps.emplace_back(step);
      if (step == "rename-no-replace") return c.rename_err;
      return step == "link" ? c.link_err : 0;
    });
    const std::string file = std::string(c.name) + ".md";
    EXPECT_EQ(saved(file), file);
    // The link is tried only after the rename is refused, and rows where both fail report no third
    // step. This is checked before the second save, which adds its own steps to the list.
    EXPECT_EQ(steps, (std::vector<std::string>{"rename-no-replace", "link"}));
    EXPECT_EQ(saved(file), std::string(c.name) + " (2).md");  // and still never over the first
  }
  // Five rows with two reports each; a leftover temporary file would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(reports()), fs::directory_iterator()), 10);
}

TEST_F(LocalReport, FreshWriteFallbackNeitherFollowsNorReplacesALinkPlantedMeanwhile) {
  fs::create_directories(reports());
  put("victim.md", "keep");
  corvantis::agent::fileops::set_fault_hook([&](std::string_view step, const fs::path& target) {
    // The link appears after the name was found free and just before both operations are refused,
    // so the fallback itself has to notice it. Matching "Late.md" alone leaves "Late (2).md" free
    // for the next try.
    if (step == "link" && target.filename() == "Late.md") fs::create_symlink(path("victim.md"), target);
    return step == "link" ? EPERM : step == "rename-no-replace" ? EINVAL : 0;
  });
  EXPECT_EQ(saved("Late.md"), "Late (2).md");
  EXPECT_EQ(slurp(path("victim.md")), "keep");
  EXPECT_TRUE(fs::is_symlink(reports() / "Late.md"));
  EXPECT_EQ(std::distance(fs::directory_iterator(reports()), fs::directory_iterator()), 2);
}

TEST_F(LocalReport, FailureOtherThanAMissingOperationIsReportedAndLeavesNothing) {
  // EIO does not mean that the operation is missing, so it must not lead to the fallbacks that
  // EINVAL, ENOSYS and EPERM do.
  corvantis::agent::fileops::set_fault_hook(
      [](std::string_view step, const fs::path&) { return step == "rename-no-replace" ? EIO : 0; });
  EXPECT_EQ(error_text("save_local_report", args("x.md")), corvantis::os::error_text(EIO));
  // The iterator would throw if the folder did not exist, so it is expected to be there, but
  // empty.
  EXPECT_EQ(std::distance(fs::directory_iterator(reports()), fs::directory_iterator()), 0);
}

TEST_F(LocalReport, FallsBackToHomeWithoutADocumentsFolder) {
  fs::remove(path("config/user-dirs.dirs"));
  const Json r = ok_value("save_local_report", args("x.md"));
  // Without the setting the folder sits directly under HOME, with no documents folder made up in
  // between.
  EXPECT_EQ(r, (path("home") / "Corvantis" / "x.md").string());
}

}  // namespace
