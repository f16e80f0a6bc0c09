// Windows form of the process scan: the system's process snapshot for parent links, our job objects for
// "process groups", and the task list tool for the image names that launch_app compares.
#include "os/proc_scan.h"

#include <windows.h>
// (the tool-help header needs the base one first)
#include <tlhelp32.h>

#include <algorithm>
#include <mutex>
#include <sstream>

#include "os/captured_process.h"
#include "os/win/process_win.h"
#include "os/win/wide.h"

namespace corvantis::os {

std::vector<ProcessInfo> list_processes(const std::filesystem::path&) {
  std::vector<ProcessInfo> out;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    ProcessInfo info;
    info.pid = static_cast<pid_t>(entry.th32ProcessID);
    info.ppid = static_cast<pid_t>(entry.th32ParentProcessID);
    info.state = 'R';
    info.comm = win::to_utf8(entry.szExeFile);
    info.argv0 = info.comm;
    out.push_back(std::move(info));
  }
  CloseHandle(snapshot);
  return out;
}

std::vector<pid_t> descendants_of(pid_t pid, const std::filesystem::path& root) {
  // Windows hands out numbers again: a "parent" that started after its "child" is not its parent.
  auto processes = list_processes(root);
  std::vector<pid_t> found, frontier = {pid};
  while (!frontier.empty()) {
    pid_t parent = frontier.back();
    frontier.pop_back();
    for (const auto& p : processes)
      if (p.ppid == parent && p.pid != pid && std::find(found.begin(), found.end(), p.pid) == found.end()) {
        found.push_back(p.pid);
        frontier.push_back(p.pid);
      }
  }
  return found;
}

std::vector<pid_t> group_members(pid_t pgid, const std::filesystem::path&) {
  std::vector<pid_t> out;
  for (DWORD member : win::job_members(pgid)) out.push_back(static_cast<pid_t>(member));
  return out;
}

namespace win {

std::vector<std::string> tasklist_image_names(const std::string& output) {
  // Lower-cased by the system's Unicode tables, not the C runtime's (which knows only its code page).
  std::wstring wide = to_wide(output), lower(wide.size(), L'\0');
  if (!wide.empty())
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                  lower.data(), static_cast<int>(lower.size()), nullptr, nullptr, 0);
  std::istringstream lines(to_utf8(lower));
  std::vector<std::string> names;
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string name = line.substr(0, line.find(','));
    while (!name.empty() && name.front() == '"') name.erase(0, 1);
    while (!name.empty() && name.back() == '"') name.pop_back();
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

}  // namespace win

std::vector<std::string> running_image_names(const std::filesystem::path& root) {
  struct Out {
    std::mutex mutex;
    std::string bytes;
  };
  auto out = std::make_shared<Out>();
  CapturedProcess child = start_captured(
      {"tasklist", "/FO", "CSV", "/NH"}, {},
      [out](const char* d, std::size_t n) {
        std::lock_guard lock(out->mutex);
        out->bytes.append(d, n);
      },
      [](const char*, std::size_t) {});
  if (child.pid <= 0) return {};  // tasklist could not be started: nothing counts as running
  if (!wait_exit(child.pid, std::chrono::seconds(30))) {
    kill_tree(child.pid);
    wait_exit(child.pid, std::chrono::seconds(5));
  }
  collect_output(child);
  std::vector<std::string> names;
  {
    std::lock_guard lock(out->mutex);
    names = win::tasklist_image_names(out->bytes);
  }
  if (!names.empty()) return names;
  // A task list that printed nothing is no answer (a system's tool without the CSV form): the snapshot is.
  std::string listing;
  for (const auto& p : list_processes(root)) listing += p.comm + "\n";
  return win::tasklist_image_names(listing);
}

}  // namespace corvantis::os
