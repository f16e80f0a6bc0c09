#include "agent/git_facts.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "agent/command_guard.h"
#include "agent/jobs.h"
#include "agent/paths.h"
#include "base/text.h"
#include "os/captured_process.h"
#include "os/process.h"
#include "os/system_text.h"

namespace corvantis::agent {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The switches the page puts before every git read it runs unasked (agent/gitReads.ts), so that git
// answers here under the settings the read will have.
const std::vector<std::string> kReadSwitches = {
    "-c", "core.fsmonitor=",          "-c", "diff.external=",
    "-c", "core.hooksPath=/dev/null", "-c", "diff.ignoreSubmodules=dirty"};

// Submodules looked into, in all, and how deep inside one another: a read may look into each.
constexpr std::size_t kMostSubmodules = 64;
constexpr int kSubmoduleDepth = 3;
// What git may write of an answer that is kept whole: settings and folder names are short.
constexpr std::size_t kMostAnswer = 4 << 20;
constexpr std::chrono::milliseconds kGitPollStep{10};

struct GitAnswer {
  int exit_code = -1;
  std::string out, err;
};

// Takes each piece of git's standard output on the reader's thread; false once it will take no more.
using OutputTaker = std::function<bool(std::string_view)>;

struct Shared {
  std::mutex mutex;
  std::string err;
  bool refused = false;
};

// Runs git with the read's switches in `folder`; a failure when it cannot start, writes more than is
// taken, or is still running at `deadline` (then it is ended with everything it started).
Result<GitAnswer> run_git(const fs::path& folder, const std::vector<std::string>& args,
                          Clock::time_point deadline, OutputTaker take) {
  std::vector<std::string> argv = {"git"};
  argv.insert(argv.end(), kReadSwitches.begin(), kReadSwitches.end());
  argv.insert(argv.end(), args.begin(), args.end());
  os::SpawnOptions options;
  options.stdin_null = true;
  options.cwd = folder;
  // Its messages in English, so that "not a git repository" is told from a failure in any language.
  options.extra_env = {{"LC_ALL", "C"}, {"LANGUAGE", ""}};
  auto shared = std::make_shared<Shared>();
  os::CapturedProcess child = os::start_captured(
      argv, options,
      [shared, take](const char* d, std::size_t n) {
        std::lock_guard lock(shared->mutex);
        if (!shared->refused && !take(std::string_view(d, n))) shared->refused = true;
      },
      [shared](const char* d, std::size_t n) {
        std::lock_guard lock(shared->mutex);
        if (shared->err.size() < kMostAnswer) shared->err.append(d, n);
      });
  if (!child.error.empty()) return fail("git did not start: " + child.error);
  auto refused = [&] {
    std::lock_guard lock(shared->mutex);
    return shared->refused;
  };
  auto waited = os::wait_captured(child, kGitPollStep, [&] { return refused() || Clock::now() > deadline; });
  if (!waited) return fail(waited.error());
  if (!*waited) {
    kill_process_tree(child.pid);
    os::collect_output(child);
    return fail(refused() ? "git answered more than a repository's settings hold"
                          : "git took too long to answer");
  }
  GitAnswer answer;
  answer.exit_code = **waited;
  os::collect_output(child);
  std::lock_guard lock(shared->mutex);
  if (shared->refused) return fail("git answered more than a repository's settings hold");
  answer.err = shared->err;
  return answer;
}

Result<GitAnswer> run_git_whole(const fs::path& folder, const std::vector<std::string>& args,
                                Clock::time_point deadline, std::string& out) {
  return run_git(folder, args, deadline, [&out](std::string_view piece) {
    if (out.size() + piece.size() > kMostAnswer) return false;
    out.append(piece);
    return true;
  });
}

std::vector<std::string> split(std::string_view text, char at) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    std::size_t end = text.find(at);
    parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

// The folder's repository, as git finds it there: its git folder and working tree (empty for none).
struct Repository {
  std::string git_dir;
  std::optional<fs::path> work_tree;
};

Result<std::optional<Repository>> repository_of(const fs::path& folder, Clock::time_point deadline) {
  std::string out;
  auto where = run_git_whole(folder, {"rev-parse", "--absolute-git-dir", "--git-common-dir"}, deadline, out);
  if (!where) return fail(where.error());
  if (where->exit_code != 0) {
    if (where->err.find("not a git repository") != std::string::npos) return std::optional<Repository>{};
    return fail("git could not tell the repository: " + std::string(text::trim(where->err)));
  }
  Repository repo;
  repo.git_dir = split(out, '\n').front();
  std::string top;
  // A repository folder (bare, or the git folder itself) has no working tree, and so no submodules.
  auto tree = run_git_whole(folder, {"rev-parse", "--show-toplevel"}, deadline, top);
  if (!tree) return fail(tree.error());
  if (tree->exit_code == 0 && !text::trim(top).empty())
    repo.work_tree = fs::path(std::string(text::trim(top)));
  return std::optional<Repository>{repo};
}

// The repository's own settings (scope local or worktree), with what they include, added to `settings`.
Result<void> add_own_settings(const fs::path& folder, Clock::time_point deadline, Json& settings) {
  std::string out;
  auto listed = run_git_whole(
      folder, {"config", "--list", "--includes", "--show-origin", "--show-scope", "-z"}, deadline, out);
  if (!listed) return fail(listed.error());
  if (listed->exit_code != 0)
    return fail("git could not list the repository's settings: " + std::string(text::trim(listed->err)));
  // Each setting: scope NUL origin NUL key, a line break and the value (absent for a bare key) NUL.
  std::vector<std::string> fields = split(out, '\0');
  for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
    const std::string& scope = fields[i];
    if (scope != "local" && scope != "worktree") continue;
    const std::string& entry = fields[i + 2];
    std::size_t brk = entry.find('\n');
    Json s = Json::object();
    s["scope"] = text::lossy_utf8(scope);
    s["origin"] = text::lossy_utf8(fields[i + 1]);
    s["key"] = text::lossy_utf8(entry.substr(0, brk));
    s["value"] = brk == std::string::npos ? Json(nullptr) : Json(text::lossy_utf8(entry.substr(brk + 1)));
    settings.push_back(std::move(s));
  }
  return {};
}

// The paths of the index's submodule entries (mode 160000), from the top of the working tree, asked in
// `folder` (the working tree's top may hold no .git: a moved one names it), read as git writes them so
// that a large index is never held whole.
Result<std::vector<std::string>> submodule_paths(const fs::path& folder, Clock::time_point deadline) {
  std::vector<std::string> paths;
  std::string partial;
  bool too_many = false;
  auto listed = run_git(folder, {"ls-files", "--stage", "-z", "--full-name", "--", ":(top)"}, deadline,
                        [&](std::string_view piece) {
                          for (char c : piece) {
                            if (c != '\0') {
                              if (partial.size() < 4 * 4096) partial.push_back(c);
                              continue;
                            }
                            if (partial.rfind("160000 ", 0) == 0) {
                              std::size_t tab = partial.find('\t');
                              if (tab != std::string::npos) {
                                if (paths.size() == kMostSubmodules) {
                                  too_many = true;
                                  return false;
                                }
                                paths.push_back(partial.substr(tab + 1));
                              }
                            }
                            partial.clear();
                          }
                          return true;
                        });
  if (too_many)
    return fail("the repository has more than " + std::to_string(kMostSubmodules) + " submodules");
  if (!listed) return fail(listed.error());
  if (listed->exit_code != 0)
    return fail("git could not list the repository's submodules: " + std::string(text::trim(listed->err)));
  return paths;
}

Result<void> add_repository(const fs::path& folder, const Repository& repo, int depth,
                            std::size_t& looked_into, Clock::time_point deadline, Json& settings) {
  if (auto own = add_own_settings(folder, deadline, settings); !own) return own;
  if (!repo.work_tree || depth >= kSubmoduleDepth) return {};
  auto paths = submodule_paths(folder, deadline);
  if (!paths) return fail(paths.error());
  for (const std::string& path : *paths) {
    const fs::path sub = *repo.work_tree / path;
    std::error_code ec;
    if (!fs::is_directory(sub, ec)) continue;
    if (++looked_into > kMostSubmodules)
      return fail("the repository has more than " + std::to_string(kMostSubmodules) + " submodules");
    auto inner = repository_of(sub, deadline);
    if (!inner) return fail(inner.error());
    // A submodule that is not checked out is found as the superproject itself: nothing of its own.
    if (!*inner || (*inner)->git_dir == repo.git_dir) continue;
    if (auto added = add_repository(sub, **inner, depth + 1, looked_into, deadline, settings); !added)
      return added;
  }
  return {};
}

}  // namespace

Outcome git_read_facts(const std::optional<std::string>& cwd, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  // The folder as the shell runner takes it, so that git is asked where the read will run.
  const std::string folder_text = cwd ? std::string(text::trim(text::lossy_utf8(*cwd))) : std::string();
  if (os::holds_nul(folder_text)) return Outcome::fail(nul_refusal("cwd"));
  fs::path folder;
  if (folder_text.empty()) {
    std::error_code ec;
    folder = fs::current_path(ec);
    if (ec) return Outcome::fail("Cannot access the program's folder");
  } else {
    CheckedPath checked = validate_path(folder_text);
    if (!checked.ok()) return Outcome::fail(checked.error);
    std::error_code ec;
    if (!fs::is_directory(checked.path, ec)) return Outcome::fail("cwd is not a directory");
    folder = checked.path;
  }
  auto repo = repository_of(folder, deadline);
  if (!repo) return fail(repo.error());
  Json answer = Json::object();
  answer["repository"] = repo->has_value();
  if (!*repo) return answer;
  Json settings = Json::array();
  std::size_t looked_into = 0;
  if (auto added = add_repository(folder, **repo, 0, looked_into, deadline, settings); !added)
    return fail(added.error());
  answer["git_dir"] = text::lossy_utf8((*repo)->git_dir);
  answer["settings"] = std::move(settings);
  return answer;
}

}  // namespace corvantis::agent
