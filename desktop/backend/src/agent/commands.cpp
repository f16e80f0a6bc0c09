// The agent's commands: local execution on the window thread, local tools as worker tasks.
#include "agent/commands.h"

#include "agent/file_commands.h"
#include "agent/git_facts.h"
#include "agent/launch.h"
#include "agent/line_editor.h"
#include "agent/search.h"
#include "agent/shell_runner.h"
#include "agent/undo_store.h"

namespace corvantis::agent {
namespace {

using bridge::ArgReader;
using bridge::Caller;

constexpr std::string_view kLocalExec = "allow-local-exec";
constexpr std::string_view kLocalTools = "allow-local-tools";

struct ListDir {
  std::string path;
  std::optional<std::string> within;
  static ListDir read(ArgReader& a) { return {a.text("path"), a.optional_text("within")}; }
  Outcome run(const Caller&) const { return list_dir(path, within); }
};

struct ReadFile {
  std::string path;
  std::optional<std::uint64_t> max_bytes;
  std::optional<std::string> within;
  static ReadFile read(ArgReader& a) {
    return {a.text("path"), a.optional_u64("maxBytes"), a.optional_text("within")};
  }
  Outcome run(const Caller&) const { return read_file(path, max_bytes, within); }
};

struct WriteFile {
  std::string path, content;
  std::optional<std::string> workspace;
  static WriteFile read(ArgReader& a) {
    return {a.text("path"), a.text("content"), a.optional_text("workspace")};
  }
  Outcome run(const Caller&) const { return write_file(path, content, workspace); }
};

struct ResolvePath {
  std::string path;
  static ResolvePath read(ArgReader& a) { return {a.text("path")}; }
  Outcome run(const Caller&) const { return resolve_path(path); }
};

struct RunCommand {
  std::string command;
  std::optional<std::string> cwd;
  std::optional<std::uint64_t> timeout_secs;
  static RunCommand read(ArgReader& a) {
    return {a.text("command"), a.optional_text("cwd"), a.optional_u64("timeoutSecs")};
  }
  Outcome run(const Caller&) const { return run_command(command, cwd, timeout_secs); }
};

struct OpenPath {
  std::string path;
  std::optional<std::string> with;
  static OpenPath read(ArgReader& a) { return {a.text("path"), a.optional_text("app")}; }
  Outcome run(const Caller& c) const { return open_path(c.app, path, with); }
};

struct OpenUrl {
  std::string url;
  static OpenUrl read(ArgReader& a) { return {a.text("url")}; }
  Outcome run(const Caller& c) const { return open_url(c.app, url); }
};

struct LaunchApp {
  std::string name;
  std::optional<std::string> target;
  static LaunchApp read(ArgReader& a) { return {a.text("name"), a.optional_text("target")}; }
  Outcome run(const Caller&) const { return launch_app(name, target); }
};

struct FindFiles {
  std::string root, pattern;
  std::optional<std::uint64_t> max_results;
  static FindFiles read(ArgReader& a) {
    return {a.text("root"), a.text("pattern"), a.optional_u64("maxResults")};
  }
  Outcome run(const Caller&) const { return find_files(root, pattern, max_results); }
};

struct SearchText {
  std::string root, query;
  std::optional<std::string> file_pattern;
  std::optional<bool> case_sensitive;
  std::optional<std::uint64_t> max_results;
  static SearchText read(ArgReader& a) {
    return {a.text("root"), a.text("query"), a.optional_text("filePattern"),
            a.optional_boolean("caseSensitive"), a.optional_u64("maxResults")};
  }
  Outcome run(const Caller&) const {
    return search_text(root, query, file_pattern, case_sensitive, max_results);
  }
};

struct ReadFileLines {
  std::string path;
  std::optional<std::uint64_t> offset, limit;
  static ReadFileLines read(ArgReader& a) {
    return {a.text("path"), a.optional_u64("offset"), a.optional_u64("limit")};
  }
  Outcome run(const Caller&) const { return read_file_lines(path, offset, limit); }
};

struct EditFile {
  std::string path, old_text, new_text;
  std::optional<bool> replace_all;
  std::optional<std::string> workspace;
  static EditFile read(ArgReader& a) {
    return {a.text("path"), a.text("oldText"), a.text("newText"), a.optional_boolean("replaceAll"),
            a.optional_text("workspace")};
  }
  Outcome run(const Caller&) const { return edit_file(path, old_text, new_text, replace_all, workspace); }
};

struct ShellRun {
  std::string command;
  std::optional<std::string> cwd;
  std::optional<std::uint64_t> timeout_secs;
  static ShellRun read(ArgReader& a) {
    return {a.text("command"), a.optional_text("cwd"), a.optional_u64("timeoutSecs")};
  }
  Outcome run(const Caller&) const { return shell_run(command, cwd, timeout_secs); }
};

struct GitReadFacts {
  std::optional<std::string> cwd;
  static GitReadFacts read(ArgReader& a) { return {a.optional_text("cwd")}; }
  Outcome run(const Caller&) const { return git_read_facts(cwd); }
};

struct ShellStart {
  std::string command;
  std::optional<std::string> cwd;
  static ShellStart read(ArgReader& a) { return {a.text("command"), a.optional_text("cwd")}; }
  Outcome run(const Caller&) const { return shell_start(command, cwd); }
};

struct ShellOutput {
  std::string handle;
  static ShellOutput read(ArgReader& a) { return {a.text("handle")}; }
  Outcome run(const Caller&) const { return shell_output(handle); }
};

struct ShellStop {
  std::string handle;
  static ShellStop read(ArgReader& a) { return {a.text("handle")}; }
  Outcome run(const Caller&) const { return shell_stop(handle); }
};

struct UndoSnapshot {
  std::string turn_id, path;
  static UndoSnapshot read(ArgReader& a) { return {a.text("turnId"), a.text("path")}; }
  Outcome run(const Caller& c) const { return undo_snapshot(c.app, turn_id, path); }
};

struct UndoCount {
  std::string turn_id;
  static UndoCount read(ArgReader& a) { return {a.text("turnId")}; }
  Outcome run(const Caller& c) const { return undo_count(c.app, turn_id); }
};

struct UndoTurn {
  std::string turn_id;
  static UndoTurn read(ArgReader& a) { return {a.text("turnId")}; }
  Outcome run(const Caller& c) const { return undo_turn(c.app, turn_id); }
};

}  // namespace

void add_commands(bridge::CommandTable& table) {
  using bridge::window_command;
  using bridge::worker_command;
  table.add(window_command<ListDir>("list_dir", kLocalExec));
  table.add(window_command<ReadFile>("read_file", kLocalExec));
  table.add(window_command<WriteFile>("write_file", kLocalExec));
  table.add(window_command<ResolvePath>("resolve_path", kLocalExec));
  table.add(window_command<RunCommand>("run_command", kLocalExec));
  table.add(window_command<OpenPath>("open_path", kLocalExec));
  table.add(window_command<OpenUrl>("open_url", kLocalExec));
  table.add(window_command<LaunchApp>("launch_app", kLocalExec));
  table.add(worker_command<FindFiles>("find_files", kLocalTools));
  table.add(worker_command<SearchText>("search_text", kLocalTools));
  table.add(worker_command<ReadFileLines>("read_file_lines", kLocalTools));
  table.add(worker_command<EditFile>("edit_file", kLocalTools));
  // A command may run for minutes: it waits on the blocking pool, never on a worker the rest need.
  table.add(bridge::blocking_command<ShellRun>("shell_run", kLocalTools,
                                               bridge::JoinFailure::described("shell_run failed: ")));
  table.add(bridge::blocking_command<ShellStart>("shell_start", kLocalTools,
                                                 bridge::JoinFailure::described("shell_start failed: ")));
  table.add(bridge::blocking_command<GitReadFacts>(
      "git_read_facts", kLocalTools, bridge::JoinFailure::described("git_read_facts failed: ")));
  table.add(worker_command<ShellOutput>("shell_output", kLocalTools));
  table.add(worker_command<ShellStop>("shell_stop", kLocalTools));
  table.add(worker_command<UndoSnapshot>("undo_snapshot", kLocalTools));
  table.add(worker_command<UndoCount>("undo_count", kLocalTools));
  table.add(worker_command<UndoTurn>("undo_turn", kLocalTools));
}

}  // namespace corvantis::agent
