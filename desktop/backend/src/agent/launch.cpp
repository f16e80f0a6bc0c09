#include "agent/launch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "agent/command_guard.h"
#include "agent/jobs.h"
#include "agent/paths.h"
#include "base/text.h"
#include "agent/words.h"
#include "os/captured_process.h"
#include "os/desktop_entries.h"
#include "os/proc_scan.h"
#include "os/process.h"
#include "os/system_text.h"

namespace corvantis::agent {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 13> kAllowed = {"cargo", "dir",   "echo",  "git", "hostname",
                                                       "node",  "npm",   "npx",   "py",  "python",
                                                       "rustc", "where", "whoami"};
constexpr std::chrono::milliseconds kPollStep{50};

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return low(x) == low(y);
         });
}

// Programs that, started with no arguments, power the machine off or restart it.
constexpr std::array<std::string_view, 4> kMachineStoppers = {"shutdown", "poweroff", "reboot", "halt"};

std::string not_found(const std::string& name) {
  return "No encontré la app '" + name + "' instalada en este equipo.";
}

// A text collected from a pipe while the reader thread adds to it.
struct Collected {
  std::mutex mutex;
  std::string bytes;
  std::string take() {
    std::lock_guard lock(mutex);
    return std::move(bytes);
  }
};

}  // namespace

std::string run_command_key(const std::string& first_word) {
  std::string_view word = first_word;
  while (word.size() >= 4 && word.substr(word.size() - 4) == ".exe") word.remove_suffix(4);
  return text::to_lower(text::lossy_utf8(word));
}

std::uint64_t run_command_time_limit(std::optional<std::uint64_t> timeout_secs) {
  return timeout_secs ? std::min<std::uint64_t>(*timeout_secs, 120) : 30;
}

Outcome run_command(const std::string& command, const std::optional<std::string>& cwd,
                    std::optional<std::uint64_t> timeout_secs) {
  const std::string trimmed(text::trim(text::lossy_utf8(command)));
  if (trimmed.empty()) return Outcome::fail("Empty command");
  // Each word becomes an argument the system reads only up to a NUL.
  if (os::holds_nul(trimmed)) return Outcome::fail(nul_refusal("The command"));
  if (cwd && os::holds_nul(*cwd)) return Outcome::fail(nul_refusal("cwd"));
  const std::vector<std::string> words = split_white_space(trimmed);
  const std::string key = run_command_key(words.front());
  if (std::find(kAllowed.begin(), kAllowed.end(), key) == kAllowed.end())
    return Outcome::fail(
        "Command not allowed. First token must be one of: dir, git, npm, npx, node, python, cargo, ...");

  os::SpawnOptions options;
  options.stdin_null = false;  // the caller's input is left as it is
  // Unlike the agent's shell, run_command hides nothing: a console program shows its own console window.
  options.console_window = true;
  if (cwd) {
    std::string folder(text::trim(text::lossy_utf8(*cwd)));
    if (!folder.empty()) {
      CheckedPath checked = resolve_existing_path(folder);
      if (!checked.ok()) return Outcome::fail(checked.error);
      std::error_code ec;
      if (!std::filesystem::is_directory(checked.path, ec)) return Outcome::fail("cwd is not a directory");
      options.cwd = checked.path;
    }
  }

  // "dir" is a built-in of the Windows command interpreter. It is never handed to an interpreter here:
  // on Linux coreutils' dir runs with the words as its arguments. (The Windows layer runs
  // cmd /C with the whole line and refuses a dir line holding & | < > ^ % " ( ) or a line break,
  // so that nothing can be chained to it.) Every other program is started exactly as typed.
  std::vector<std::string> argv = words;
  if (ascii_iequals(words.front(), "dir")) argv.front() = "dir";

  auto out = std::make_shared<Collected>();
  auto err = std::make_shared<Collected>();
  os::CapturedProcess child = os::start_captured(
      argv, options,
      [out](const char* d, std::size_t n) {
        std::lock_guard lock(out->mutex);
        out->bytes.append(d, n);
      },
      [err](const char* d, std::size_t n) {
        std::lock_guard lock(err->mutex);
        err->bytes.append(d, n);
      });
  if (!child.error.empty()) return Outcome::fail("Failed to spawn: " + child.error);
  const Clock::time_point start = Clock::now();
  const std::uint64_t limit = run_command_time_limit(timeout_secs);

  auto waited =
      os::wait_captured(child, kPollStep, [&] { return Clock::now() - start > std::chrono::seconds(limit); });
  if (!waited) return fail(waited.error());
  if (!*waited) {
    // The whole group, not the process alone: nothing it started outlives the time-out.
    kill_process_tree(child.pid);
    os::collect_output(child);
    return Outcome::fail("Command timed out after " + std::to_string(limit) + "s");
  }
  const std::int32_t exit_code = **waited;
  os::collect_output(child);

  // A stream that is not UTF-8 as a whole gives empty text: no repair.
  auto decode = [](std::string bytes) { return text::is_valid_utf8(bytes) ? bytes : std::string(); };
  Json result = Json::object();
  result["stdout"] = decode(out->take());
  result["stderr"] = decode(err->take());
  result["exit_code"] = exit_code;
  return Outcome::ok(std::move(result));
}

namespace {

// The programs behind the built-in names, first one found on the search path wins. On Windows these
// are "cmd /C start "" calc" (no console window), "mspaint", "notepad [file]" and "explorer <folder>".
const std::vector<std::string> kCalculators = {"gnome-calculator", "kcalc", "galculator", "mate-calc",
                                               "xcalc"};
const std::vector<std::string> kPaintPrograms = {"kolourpaint", "pinta", "drawing", "gimp"};
const std::vector<std::string> kTextEditors = {
    "gnome-text-editor", "gedit", "mousepad", "kate", "xed", "pluma", "featherpad"};
const std::vector<std::string> kFileManagers = {"nautilus", "dolphin", "thunar",  "nemo",
                                                "caja",     "pcmanfm", "xdg-open"};

// The first candidate on the search path; else the first name, whose start then fails with the
// system's "not found" text.
std::string pick_program(const LaunchPlatform& platform, const std::vector<std::string>& candidates) {
  for (const auto& name : candidates)
    if (!platform.find_program(name).empty()) return name;
  return candidates.front();
}

Json launch_result(const std::string& key, bool already_running) {
  Json result = Json::object();
  result["app"] = key;
  result["launched"] = true;
  result["already_running"] = already_running;
  return result;
}

std::string image_key(const std::string& image) {
  std::string name = text::to_lower(text::lossy_utf8(image));
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

bool is_running(const LaunchPlatform& platform, const std::string& key) {
  for (const auto& image : platform.running_images()) {
    std::string name = image_key(image);
    if (name.find(key) != std::string::npos) return true;  // also when equal
  }
  return false;
}

struct EntryNames {
  std::size_t index;  // in the list of applications
  std::string stem;   // file name without its last extension, lower case
  std::string name;   // the entry's Name, lower case
};

std::string lower_or_empty(const std::string& s) {
  return text::is_valid_utf8(s) ? text::to_lower(s) : std::string();
}

// Three passes, each in list order: a name equal to the key, then one starting with it, then one
// containing it. An entry is known by its file stem and by the Name it shows in menus.
std::optional<std::size_t> choose_entry(const std::vector<EntryNames>& entries, const std::string& key) {
  auto equal = [&](const std::string& n) { return n == key; };
  auto starts = [&](const std::string& n) { return n.rfind(key, 0) == 0; };
  auto has = [&](const std::string& n) { return n.find(key) != std::string::npos; };
  for (const std::function<bool(const std::string&)>& test :
       {std::function<bool(const std::string&)>(equal), std::function<bool(const std::string&)>(starts),
        std::function<bool(const std::string&)>(has)})
    for (const auto& e : entries)
      if (test(e.stem) || (!e.name.empty() && test(e.name))) return e.index;
  return std::nullopt;
}

}  // namespace

LaunchPlatform system_launch_platform() {
  LaunchPlatform p;
  p.entry_roots = [] { return os::application_roots(); };
  p.running_images = [] { return os::running_image_names(); };
  p.start = [](const std::vector<std::string>& argv) { return os::spawn_detached(argv); };
  p.find_program = [](const std::string& name) { return os::find_on_path(name); };
  return p;
}

Outcome launch_app(const std::string& name, const std::optional<std::string>& target) {
  return launch_app(system_launch_platform(), name, target);
}

Outcome launch_app(const LaunchPlatform& platform, const std::string& raw_name,
                   const std::optional<std::string>& raw_target) {
  const std::string name(text::trim(text::lossy_utf8(raw_name)));
  if (name.empty()) return Outcome::fail("launch_app requires an app name");
  const std::string key = text::to_lower(name);
  std::optional<std::string> target;
  if (raw_target) {
    std::string t(text::trim(text::lossy_utf8(*raw_target)));
    if (!t.empty()) target = t;
  }

  auto start = [&](const std::vector<std::string>& argv) -> Outcome {
    if (auto started = platform.start(argv); !started) return fail(started.error());
    return Outcome::ok(launch_result(key, false));
  };
  if (key == "calc" || key == "calculator") return start({pick_program(platform, kCalculators)});
  if (key == "paint" || key == "mspaint") return start({pick_program(platform, kPaintPrograms)});
  if (key == "notepad") {
    std::vector<std::string> argv = {pick_program(platform, kTextEditors)};
    if (target) {
      CheckedPath file = resolve_existing_path(*target);
      if (!file.ok()) return Outcome::fail(file.error);
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file.path, ec))
        return Outcome::fail("notepad target must be a file");
      argv.push_back(file.path.string());
    }
    return start(argv);
  }
  if (key == "explorer") {
    if (!target) return Outcome::fail("explorer requires an absolute folder path");
    CheckedPath folder = resolve_existing_path(*target);
    if (!folder.ok()) return Outcome::fail(folder.error);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder.path, ec))
      return Outcome::fail("explorer target must be a directory");
    return start({pick_program(platform, kFileManagers), folder.path.string()});
  }

  const bool already_running = is_running(platform, key);

  const std::vector<os::ApplicationEntry> apps = os::find_applications(platform.entry_roots());
  std::vector<EntryNames> entries;
  entries.reserve(apps.size());
  for (std::size_t i = 0; i < apps.size(); ++i)
    entries.push_back({i, lower_or_empty(apps[i].file.stem().string()), lower_or_empty(apps[i].entry.name)});
  if (auto chosen = choose_entry(entries, key)) {
    const os::ApplicationEntry& app = apps[*chosen];
    std::vector<std::string> argv = os::desktop_exec_argv(app.entry, app.file);
    if (argv.empty()) return Outcome::fail(os::error_text(ENOEXEC));
    if (auto started = platform.start(argv); !started) return fail(started.error());
    return Outcome::ok(launch_result(key, already_running));
  }

  // Last resort: a program of that name on the search path, started directly. The name never reaches
  // a shell or an opener; a path ("/") or a character a shell would read is refused outright.
  if (name.find_first_of("\t\n\r\"%&<>^|/") != std::string::npos) return Outcome::fail(not_found(name));
  // The agent never stops the machine nor runs what its shell would refuse, under any name.
  if (std::find(kMachineStoppers.begin(), kMachineStoppers.end(), key) != kMachineStoppers.end() ||
      blocked_command_reason(name))
    return Outcome::fail(not_found(name));
  std::string program = platform.find_program(name);
  if (program.empty() && key != name) program = platform.find_program(key);
  if (program.empty()) return Outcome::fail(not_found(name));
  if (auto started = platform.start({program}); !started) return fail(started.error());
  return Outcome::ok(launch_result(key, already_running));
}

}  // namespace corvantis::agent
