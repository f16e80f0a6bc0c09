// Times our search_text and find_files bodies against ripgrep on the same tree, runs alternating, and
// prints the medians and the ratio (ours / ripgrep; below 1 means faster than ripgrep).
//   corvantis_search_bench ROOT QUERY GLOB RUNS
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "agent/search.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(const std::function<void()>& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs ripgrep with its output counted (in lines) the way a reader of its output would take it.
std::size_t run_rg(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "rg", &actions, nullptr, argv.data(), environ) != 0) return 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::size_t lines = 0;
  char buf[65536];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) lines += std::count(buf, buf + n, '\n');
  close(out[0]);
  int status;
  waitpid(pid, &status, 0);
  return lines;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void compare(const char* what, int runs, const std::function<std::size_t()>& ours,
             const std::function<std::size_t()>& theirs) {
  std::vector<double> a, b;
  std::size_t ours_found = 0, theirs_found = 0;
  ours();  // one warm-up each: both then read from the page cache
  theirs();
  for (int i = 0; i < runs; ++i) {
    a.push_back(seconds_of([&] { ours_found = ours(); }));
    b.push_back(seconds_of([&] { theirs_found = theirs(); }));
  }
  const double ma = median(a) * 1000, mb = median(b) * 1000;
  std::printf("%-44s ours %8.1f ms (%zu found)  ripgrep %8.1f ms (%zu found)  ratio %.2fx\n", what, ma, ours_found, mb,
              theirs_found, ma / mb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s ROOT QUERY GLOB RUNS\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1], query = argv[2], glob = argv[3];
  const int runs = std::stoi(argv[4]);
  using corvantis::agent::find_files;
  using corvantis::agent::search_text;
  auto count = [](const corvantis::Outcome& o, const char* key) -> std::size_t {
    if (!o.is_ok()) {
      std::fprintf(stderr, "failed: %s\n", o.error().text.c_str());
      return 0;
    }
    static bool told = false;
    if (o.value()["note"] == "The folder is very large: only part of it was searched. Search a narrower folder." && !told)
      told = true, std::printf("  (our walk stops after 60,000 entries, by design)\n");
    return o.value()[key].size();
  };
  std::printf("%s\n", root.c_str());
  compare("search_text (case-sensitive) vs rg -n", runs,
          [&] { return count(search_text(root, query, std::nullopt, true, 200), "matches"); },
          [&] { return run_rg({"rg", "-n", "--no-heading", query, root}); });
  compare("search_text (any case) vs rg -n -i", runs,
          [&] { return count(search_text(root, query, std::nullopt, std::nullopt, 200), "matches"); },
          [&] { return run_rg({"rg", "-n", "-i", "--no-heading", query, root}); });
  compare(("find_files " + glob + " vs rg --files -g").c_str(), runs,
          [&] { return count(find_files(root, glob, 300), "files"); },
          [&] { return run_rg({"rg", "--files", "-g", glob, root}); });
  return 0;
}
