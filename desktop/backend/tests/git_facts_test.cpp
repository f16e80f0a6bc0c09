// What git itself finds in a git read's folder, asked through the command the page uses: the
// repository's own settings where git finds them, in layouts where the folders' text leads elsewhere.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>

#include "agent/git_facts.h"
#include "agent_test_support.h"

using namespace corvantis;
using testing_support::call_tool;
using testing_support::ok_value;

namespace {

bool can_run_git() { return std::system("git --version >/dev/null 2>&1") == 0; }

class GitFacts : public testing_support::ScratchDir {
 protected:
  void SetUp() override {
    if (!can_run_git()) GTEST_SKIP() << "git is not installed";
    ScratchDir::SetUp();
  }
  // Runs git in a folder of the scratch folder; the test fails when git does.
  void git(const std::string& folder, const std::string& args) const {
    const std::string line = "cd '" + str(folder) + "' && git " + args + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
  // A repository in `folder` with one commit.
  void repository(const std::string& folder) const {
    put(folder + "/a.txt", "one\n");
    git(folder, "init -q");
    git(folder, "-c user.email=a@example.test -c user.name=A commit -qm one --allow-empty");
  }
  // The keys of the settings the command reports for `folder`, each as key=value.
  std::vector<std::string> settings_in(const std::string& folder) const {
    Json facts = ok_value("git_read_facts", {{"cwd", str(folder)}});
    std::vector<std::string> found;
    for (const Json& s : facts.value("settings", Json::array()))
      found.push_back(s["key"].get<std::string>() + "=" +
                      (s["value"].is_string() ? s["value"].get<std::string>() : ""));
    return found;
  }
};

bool holds(const std::vector<std::string>& settings, const std::string& wanted) {
  return std::find(settings.begin(), settings.end(), wanted) != settings.end();
}

}  // namespace

TEST_F(GitFacts, FindsTheSettingsOfTheRepositoryGitItselfFinds) {
  struct Layout {
    std::string name;
    std::function<void()> make;
    std::string cwd;
  };
  const Layout layouts[] = {
      {"an empty .git folder under the repository, which git passes over",
       [&] {
         repository("a");
         git("a", "config filter.x.clean ./program");
         std::filesystem::create_directories(path("a/docs/.git"));
       },
       "a/docs"},
      {"a folder that is a link into another repository",
       [&] {
         repository("b/evil");
         git("b/evil", "config filter.x.clean ./program");
         std::filesystem::create_directories(path("b/evil/docs"));
         std::filesystem::create_directories(path("b/work"));
         std::filesystem::create_directory_symlink(path("b/evil/docs"), path("b/work/docs"));
       },
       "b/work/docs"},
      {"a config that includes a file through /proc/self/cwd",
       [&] {
         repository("d");
         put("d/x.cfg", "[filter \"x\"]\n\tclean = ./program\n");
         git("d", "config include.path /proc/self/cwd/x.cfg");
       },
       "d"},
      {"a .git file naming its folder through /proc/self/cwd",
       [&] {
         repository("e");
         git("e", "config filter.x.clean ./program");
         std::filesystem::rename(path("e/.git"), path("e/hidden.git"));
         put("e/.git", "gitdir: /proc/self/cwd/hidden.git\n");
       },
       "e"},
      {"a submodule whose own config names a filter",
       [&] {
         repository("c/inner");
         repository("c/outer");
         git("c/outer", "-c protocol.file.allow=always submodule add -q '" + str("c/inner") + "' sub");
         git("c/outer/sub", "config filter.x.clean ./program");
       },
       "c/outer"},
  };
  for (const Layout& layout : layouts) {
    layout.make();
    EXPECT_TRUE(holds(settings_in(layout.cwd), "filter.x.clean=./program")) << layout.name;
  }
}

TEST_F(GitFacts, KeepsOnlyTheRepositorysOwnSettingsAndKnowsAFolderOutsideAny) {
  repository("r");
  git("r", "config core.bare false");
  const std::vector<std::string> settings = settings_in("r");
  EXPECT_TRUE(holds(settings, "core.bare=false"));
  // The switches the read gets are the command line's, not the repository's.
  EXPECT_FALSE(holds(settings, "core.fsmonitor="));
  std::filesystem::create_directories(path("none"));
  Json facts = ok_value("git_read_facts", {{"cwd", str("none")}});
  // The scratch folder lies in the system's temporary folder, in no repository.
  EXPECT_EQ(facts, Json({{"repository", false}}));
}

TEST_F(GitFacts, GitThatDoesNotAnswerInTimeFailsTheCommandAndIsEnded) {
  // A git that never answers, first on the search path for this test only.
  put("bin/git", "#!/bin/sh\necho $$ > '" + str("pid") + "'\nexec sleep 600\n");
  ::chmod(str("bin/git").c_str(), 0755);
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  ::setenv("PATH", (str("bin") + ":" + saved).c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  Outcome answer = agent::git_read_facts(dir_.string(), std::chrono::milliseconds(200));
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text, "git took too long to answer");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  const std::string pid = slurp(path("pid"));
  ASSERT_FALSE(pid.empty());
  EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "the git that did not answer still runs";
}
