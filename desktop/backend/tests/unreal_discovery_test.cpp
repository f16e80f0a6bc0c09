// Finding the project file, the engine it opens with, and a running editor that holds it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <future>
#include <thread>

#include "os/process.h"
#include "unreal/discovery.h"
#include "unreal_test_support.h"

namespace corvantis {
namespace {
namespace fs = std::filesystem;
using testing_support::FakeRecords;
using unreal::engine_candidates;
using unreal::find_uproject;
using unreal::resolve_unreal_engine;

class UnrealDiscovery : public testing_support::UnrealScratch {};

TEST(UnrealProjectFile, OnlyTheExtensionOfTheNameCounts) {
  struct Case {
    const char* path;
    bool is_project;
  };
  for (auto [path, want] : std::vector<Case>{{"/a/Game.uproject", true},
                                             {"/a/Game.UPROJECT", true},
                                             {"/a/.uproject", false},
                                             {"/a/Game.uproject.bak", false},
                                             {"/a/Game.uprojects", false},
                                             {"/x.uproject/Game", false},
                                             {"/a/..", false}})
    EXPECT_EQ(unreal::is_uproject_file(path), want) << path;
}

TEST_F(UnrealDiscovery, FindsTheProjectFileFromAFileOrAFolder) {
  put("one/Game.uproject", "{}");
  put("one/notes.txt", "");
  put("one/Sub/Other.uproject", "{}");
  put("two/A.uproject", "{}");
  put("two/B.uproject", "{}");
  put("dotonly/.uproject", "{}");
  put("plain.txt", "");
  struct Case {
    std::string arg;
    std::string want;  // a path relative to the scratch folder, or the error text
  };
  for (const auto& c : std::vector<Case>{
           {"  \"" + str("one") + "\"  ", "one/Game.uproject"},
           {str("one/Game.uproject"), "one/Game.uproject"},
           {"\"\"" + str("one/Game.uproject") + "\"", "one/Game.uproject"},
           {str("two"), "unreal_project_ambiguous"},
           {str("dotonly"), "unreal_project_missing"},
           {str("plain.txt"), "unreal_project_missing"},
           {str("nowhere"), "unreal_project_missing"},
           {"", "unreal_project_missing"},
       }) {
    SCOPED_TRACE(c.arg);
    auto found = find_uproject(c.arg);
    if (c.want.rfind("unreal_", 0) == 0) {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error().text, c.want);
    } else {
      ASSERT_TRUE(found) << found.error();
      EXPECT_EQ(*found, path(c.want));
    }
  }
}

TEST_F(UnrealDiscovery, AVersionAssociationTriesLauncherThenRegistryThenProgramFiles) {
  auto project = put("p/Game.uproject", R"({"EngineAssociation": " 5.8 "})");
  FakeRecords rec;
  rec.env["ProgramData"] = str("data");
  rec.env["ProgramFiles"] = str("pf");
  put("data/Epic/UnrealEngineLauncher/LauncherInstalled.dat", R"({"InstallationList": [
    {"AppName": "UE_5.8", "InstallLocation": ")" + str("launcher-broken") +
                                                                  R"("},
    {"AppName": "ue_5.8", "InstallLocation": "/wrong-case"},
    7,
    {"AppName": "UE_5.7", "InstallLocation": "/other"},
    {"AppName": "UE_5.8", "InstallLocation": ")" + str("launcher-good") +
                                                                  R"("}]})");
  rec.registry[{"HKLM\\SOFTWARE\\EpicGames\\Unreal Engine\\5.8", "InstalledDirectory"}] = str("reg");
  auto l = rec.lookups();
  EXPECT_EQ(engine_candidates(project, "5.8", l),
            (std::vector<fs::path>{path("launcher-broken"), path("launcher-good"), path("reg"),
                                   path("pf/Epic Games/UE_5.8")}));

  put("launcher-broken/Engine/Build/notes.txt", "");
  make_engine("pf/Epic Games/UE_5.8");
  EXPECT_EQ(resolve_unreal_engine(project, l)->root, path("pf/Epic Games/UE_5.8"));
  make_engine("reg", "R1");
  EXPECT_EQ(resolve_unreal_engine(project, l)->root, path("reg"));
  make_engine("launcher-good", "L1", true);
  auto found = resolve_unreal_engine(project, l);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (unreal::UnrealEngineInstall{path("launcher-good"), "5.8", "L1", true}));

  // Not a version: a custom engine's identifier resolves only through the user-built list.
  rec.registry[{"HKCU\\Software\\Epic Games\\Unreal Engine\\Builds", "{ABC-123}"}] = str("source-build");
  EXPECT_EQ(engine_candidates(project, "{ABC-123}", l), std::vector<fs::path>{path("source-build")});
  for (const char* other : {"5.8.1", "5", "5.x", ".8"})
    EXPECT_EQ(engine_candidates(project, other, l), std::vector<fs::path>{}) << other;
}

TEST_F(UnrealDiscovery, ALauncherListThatIsMissingOrBrokenAddsNothing) {
  auto project = put("p/Game.uproject", R"({"EngineAssociation": "5.8"})");
  FakeRecords rec;
  rec.env["ProgramData"] = str("data");
  auto l = rec.lookups();
  EXPECT_TRUE(engine_candidates(project, "5.8", l).empty());
  for (const char* list : {"not json", R"({"InstallationList": {}})", "[]"}) {
    put("data/Epic/UnrealEngineLauncher/LauncherInstalled.dat", list);
    EXPECT_TRUE(engine_candidates(project, "5.8", l).empty()) << list;
  }
}

TEST_F(UnrealDiscovery, AnEmptyAssociationFindsTheEngineAboveTheProject) {
  FakeRecords rec;
  make_engine("UE", "B7");
  for (const char* uproject :
       {R"({"EngineAssociation": ""})", "{}", "not json", R"({"EngineAssociation": 5.8})"}) {
    auto project = put("UE/Projects/Game/Game.uproject", uproject);
    auto found = resolve_unreal_engine(project, rec.lookups());
    ASSERT_TRUE(found) << uproject;
    EXPECT_EQ(found->root, path("UE"));
    EXPECT_EQ(found->build_id, "B7");
    EXPECT_FALSE(found->installed);
  }
  auto candidates = engine_candidates(path("UE/Projects/Game/Game.uproject"), "", rec.lookups());
  ASSERT_GE(candidates.size(), 4u);
  EXPECT_EQ(candidates[0], path("UE/Projects/Game"));
  EXPECT_EQ(candidates.back(), fs::path("/"));
}

TEST_F(UnrealDiscovery, AFifoAboveTheProjectIsPassedOver) {
  FakeRecords rec;
  make_engine("UE", "B7");
  auto project = put("UE/Projects/Game/Game.uproject", "{}");
  fs::create_directories(path("UE/Projects/Engine/Build"));
  auto fifo = path("UE/Projects/Engine/Build/Build.version");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto search = std::async(std::launch::async, [&] { return resolve_unreal_engine(project, rec.lookups()); });
  if (search.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // A writer lets a reader stuck in the FIFO go, so the test ends either way.
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    search.wait();
    FAIL() << "the search waited on a FIFO";
  }
  auto found = search.get();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->root, path("UE"));
  EXPECT_EQ(found->build_id, "B7");
}

TEST_F(UnrealDiscovery, FilesThatAreNoRegularFilesOrTooLargeAreNotRead) {
  put("big", std::string(unreal::kMaxTextFileBytes + 1, 'x'));
  put("small", "x");
  fs::create_symlink("/dev/zero", path("zero"));
  fs::create_symlink(path("small"), path("link"));
  EXPECT_FALSE(unreal::read_text_file(path("big")));
  EXPECT_FALSE(unreal::read_text_file(path("zero")));
  EXPECT_EQ(unreal::read_text_file(path("link")), "x");
}

TEST_F(UnrealDiscovery, BuildVersionNeedsTwoWholeNumbers) {
  FakeRecords rec;
  auto project = put("UE/P/Game.uproject", "{}");
  struct Case {
    const char* version;
    const char* want;  // empty: the candidate fails
  };
  for (auto [version, want] :
       std::vector<Case>{{R"({"MajorVersion": 5, "MinorVersion": 8})", "5.8"},
                         {R"({"MajorVersion": 5, "MinorVersion": 12, "X": 1})", "5.12"},
                         {R"({"MajorVersion": 5, "MinorVersion": 8.0})", ""},
                         {R"({"MajorVersion": 5, "MinorVersion": "8"})", ""},
                         {R"({"MajorVersion": -5, "MinorVersion": 8})", ""},
                         {R"({"MajorVersion": 5})", ""},
                         {"5.8", ""}}) {
    put("UE/Engine/Build/Build.version", version);
    auto found = resolve_unreal_engine(project, rec.lookups());
    if (*want)
      EXPECT_EQ(found ? found->version : "(none)", want) << version;
    else
      EXPECT_FALSE(found) << version;
  }
}

TEST(UnrealRegistry, TheFirstStringValueLineWins) {
  struct Case {
    const char* output;
    std::optional<std::string> want;
  };
  for (const auto& c : std::vector<Case>{
           {"\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\EpicGames\\Unreal Engine\\5.8\r\n    InstalledDirectory    "
            "REG_SZ    "
            "C:\\Program Files\\Epic Games\\UE_5.8\r\n\r\n",
            "C:\\Program Files\\Epic Games\\UE_5.8"},
           {"  InstalledDirectory REG_EXPAND_SZ %ProgramFiles%\\UE  \n", "%ProgramFiles%\\UE"},
           {"  InstalledDirectory REG_DWORD 0x1\n  InstalledDirectory REG_SZ D:\\UE\n", "D:\\UE"},
           {"  installeddirectory REG_SZ D:\\UE\n", std::nullopt},
           {"  InstalledDirectory REG_SZ    \n", std::nullopt},
           // Unicode blanks around the value go as ASCII ones do (no-break space, ideographic space).
           {"  InstalledDirectory REG_SZ \xc2\xa0"
            "D:\\UE\xc2\xa0\xe3\x80\x80\r\n",
            "D:\\UE"},
           {"  InstalledDirectory REG_SZ \xe3\x80\x80\n", std::nullopt},
           {"", std::nullopt}}) {
    EXPECT_EQ(unreal::parse_reg_query_output(c.output, "InstalledDirectory"), c.want) << c.output;
  }
}

TEST(UnrealRunningEditor, EitherSeparatorAndAnyCaseMatch) {
  fs::path project = "/Work/My Game/Game.uproject";
  using unreal::command_lines_name_project;
  EXPECT_TRUE(command_lines_name_project({"UnrealEditor \\work\\my game\\game.uproject -log"}, project));
  EXPECT_TRUE(command_lines_name_project({"x", "UnrealEditor /WORK/My Game/Game.uproject"}, project));
  EXPECT_FALSE(command_lines_name_project({"UnrealEditor /Work/My Game/Other.uproject"}, project));
  EXPECT_FALSE(command_lines_name_project({}, project));
}

TEST_F(UnrealDiscovery, ARealEditorProcessHoldingTheProjectIsSeen) {
  auto project = put("Game/Game.uproject", "{}");
  auto editor = path("bin/UnrealEditor");
  fs::create_directories(editor.parent_path());
  fs::copy_file("/bin/sh", editor);
  auto lookups = os::unreal::system_engine_lookups();
  EXPECT_FALSE(unreal::is_unreal_editor_running(project, lookups));
  std::string backslashed = project.string();
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  for (const std::string& arg : {project.string(), backslashed}) {
    SCOPED_TRACE(arg);
    auto child = os::spawn({editor.string(), "-c", "sleep 30; :", arg});
    ASSERT_TRUE(child) << child.error();
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
      seen = unreal::is_unreal_editor_running(project, lookups);
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(unreal::is_unreal_editor_running(path("Other/Game.uproject"), lookups));
    os::kill_tree(child->pid);
    os::wait_exit(child->pid, std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace corvantis
