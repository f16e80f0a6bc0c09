// Windows form of os/process: every child runs in a job object of its own (the Windows form of a process
// group), so that kill_tree ends what it started too, even what taskkill /T cannot find once a parent in
// the middle of the tree has ended. Children are started with CREATE_NO_WINDOW unless they ask for a
// console, and inherit only the three standard handles they are given.
#include "os/process.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <map>
#include <mutex>
#include <thread>

#include "os/system_text.h"
#include "os/win/process_win.h"
#include "os/win/wide.h"

namespace corvantis::os {
namespace {

struct Tracked {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
};

std::mutex& table_mutex() {
  static std::mutex m;
  return m;
}
std::map<pid_t, Tracked>& table() {
  static std::map<pid_t, Tracked> t;
  return t;
}
std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
win::CreateProcessHook& create_process_hook() {
  static win::CreateProcessHook h;
  return h;
}
std::atomic<win::JobFault> g_job_fault{win::JobFault::None};

// Each step of making a child's job, failing as the system would when a test asks for it.
HANDLE create_job() {
  if (g_job_fault == win::JobFault::Create) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return CreateJobObjectW(nullptr, nullptr);
}
bool limit_job(HANDLE job) {
  if (g_job_fault == win::JobFault::Limit) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}
bool assign_job(HANDLE job, HANDLE process) {
  if (g_job_fault == win::JobFault::Assign) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return AssignProcessToJobObject(job, process);
}

void close_handle(HANDLE& h) {
  if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

Failure last_error() { return fail(error_text(static_cast<int>(GetLastError())), kOsError); }

bool has_extension(const std::wstring& name) {
  auto slash = name.find_last_of(L"\\/");
  auto dot = name.find_last_of(L'.');
  return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
}

bool is_file(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The search path only: never the current folder, which CreateProcessW would look in first.
std::wstring search_program(const std::wstring& name) {
  std::vector<std::wstring> candidates = {name};
  if (!has_extension(name)) candidates = {name + L".exe", name + L".com"};
  if (name.find_first_of(L"\\/:") != std::wstring::npos) {
    for (const auto& c : candidates)
      if (is_file(c)) return c;
    return {};
  }
  auto path = win::environment_value("PATH");
  if (!path) return {};
  std::wstring dirs = win::to_wide(*path);
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(L';', start);
    if (end == std::wstring::npos) end = dirs.size();
    std::wstring dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    if (dir.empty()) continue;
    if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    for (const auto& c : candidates)
      if (is_file(dir + c)) return dir + c;
  }
  return {};
}

// The environment block: ours with the extra values replacing (names compared without case) or added.
std::wstring environment_block(const std::map<std::string, std::string>& extra) {
  std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)> vars(
      [](const std::wstring& a, const std::wstring& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
          return std::towupper(x) < std::towupper(y);
        });
      });
  wchar_t* env = GetEnvironmentStringsW();
  for (wchar_t* p = env; p && *p; p += wcslen(p) + 1) {
    std::wstring entry(p);
    auto eq = entry.find(L'=', 1);  // names of the hidden per-drive folders start with '='
    if (eq == std::wstring::npos) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  if (env) FreeEnvironmentStringsW(env);
  for (const auto& [k, v] : extra) vars[win::to_wide(k)] = win::to_wide(v);
  std::wstring block;
  for (const auto& [k, v] : vars) block += k + L"=" + v + L'\0';
  block += L'\0';
  return block;
}

HANDLE open_null(DWORD access) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

// A pipe whose read end is ours (overlapped, so that a reader can be stopped while the pipe is open) and
// whose write end the child inherits.
bool make_pipe(HANDLE& read_end, HANDLE& write_end) {
  static std::atomic<unsigned> counter{0};
  std::wstring name = L"\\\\.\\pipe\\corvantis-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(counter.fetch_add(1));
  read_end = CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536, 0, nullptr);
  if (read_end == INVALID_HANDLE_VALUE) {
    read_end = nullptr;
    return false;
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  write_end = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &sa, OPEN_EXISTING, 0, nullptr);
  if (write_end == INVALID_HANDLE_VALUE) {
    write_end = nullptr;
    close_handle(read_end);
    return false;
  }
  return true;
}

int to_fd(HANDLE& h) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) close_handle(h);
  h = nullptr;
  return fd;
}

HANDLE tracked_process(pid_t pid) {
  std::lock_guard lock(table_mutex());
  auto it = table().find(pid);
  return it == table().end() ? nullptr : it->second.process;
}

bool job_has_members(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr))
    return false;
  return info.ActiveProcesses > 0;
}

// Once a child has ended and its exit code was read, its process handle is let go, as a reaped child's
// number is on Linux. Its job stays ours while something it started still runs in it.
void release(pid_t pid) {
  std::lock_guard lock(table_mutex());
  auto it = table().find(pid);
  if (it == table().end()) return;
  close_handle(it->second.process);
  if (!it->second.job || !job_has_members(it->second.job)) {
    close_handle(it->second.job);
    table().erase(it);
  }
}

std::optional<std::int32_t> exit_code_of(HANDLE process) {
  DWORD code = 0;
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code))
    return std::nullopt;
  return static_cast<std::int32_t>(code);
}

}  // namespace

namespace win {

std::wstring quote_argument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring command_line(const std::vector<std::string>& argv) {
  std::wstring line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i) line.push_back(L' ');
    line += quote_argument(to_wide(argv[i]));
  }
  return line;
}

Result<std::vector<std::string>> dir_line_argv(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& word : argv) {
    if (word.find_first_of("&|<>^%\"()\r\n") != std::string::npos)
      return fail(
          "dir is run by the command interpreter, so its line may not hold & | < > ^ % \" ( ) or a line "
          "break. "
          "List one folder per call, without chaining other commands to it.");
    if (!line.empty()) line.push_back(' ');
    line += word;
  }
  return std::vector<std::string>{"cmd", "/C", line};
}

void set_job_fault(JobFault fault) { g_job_fault = fault; }

void set_create_process_hook(CreateProcessHook h) {
  std::lock_guard lock(hook_mutex());
  create_process_hook() = std::move(h);
}

bool close_job(pid_t pid) {
  std::lock_guard lock(table_mutex());
  auto it = table().find(pid);
  if (it == table().end() || !it->second.job) return false;
  close_handle(it->second.job);
  if (!it->second.process) table().erase(it);
  return true;
}

std::vector<DWORD> job_members(pid_t pid) {
  std::lock_guard lock(table_mutex());
  auto it = table().find(pid);
  if (it == table().end() || !it->second.job) return {};
  // Room for a good many members; a job holding more is read again with room for all of them.
  std::vector<char> storage(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 256 * sizeof(ULONG_PTR));
  for (;;) {
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(storage.data());
    if (!QueryInformationJobObject(it->second.job, JobObjectBasicProcessIdList, list,
                                   static_cast<DWORD>(storage.size()), nullptr) &&
        GetLastError() != ERROR_MORE_DATA)
      return {};
    if (list->NumberOfAssignedProcesses > list->NumberOfProcessIdsInList) {
      storage.resize(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) +
                     list->NumberOfAssignedProcesses * 2 * sizeof(ULONG_PTR));
      continue;
    }
    std::vector<DWORD> members;
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i)
      members.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
    return members;
  }
}

}  // namespace win

std::string find_on_path(const std::string& name) { return win::to_utf8(search_program(win::to_wide(name))); }

Result<Child> spawn(const std::vector<std::string>& given, const SpawnOptions& options) {
  if (given.empty()) return fail("no program given");
  if (spawn_input_holds_nul(given, options)) return fail(error_text(ERROR_INVALID_PARAMETER), kOsError);

  std::vector<std::string> argv = given;
  if (argv[0] == "dir") {
    auto line = win::dir_line_argv({given.begin(), given.end()});
    if (!line) return fail(line.error());
    argv = *line;
  }

  win::CreateProcessCall call;
  call.application = search_program(win::to_wide(argv[0]));
  call.command_line = options.command_line ? win::to_wide(*options.command_line) : win::command_line(argv);
  call.flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED |
               (options.console_window ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW);
  if (options.new_session) call.flags |= CREATE_NEW_PROCESS_GROUP;
  if (options.cwd) call.cwd = options.cwd->wstring();
  call.stdin_null = options.stdin_null;
  call.kill_on_close = options.parent_death_signal != 0;
  {
    std::lock_guard lock(hook_mutex());
    if (create_process_hook()) {
      DWORD code = create_process_hook()(call);
      return fail(error_text(static_cast<int>(code ? code : ERROR_NOT_SUPPORTED)), kOsError);
    }
  }
  if (call.application.empty()) return fail(error_text(ERROR_FILE_NOT_FOUND), kOsError);

  // The job first: the child is created suspended and joins it before it can start anything.
  HANDLE job = create_job();
  if (!job && !options.job_optional) return last_error();
  if (job && call.kill_on_close && !limit_job(job)) {
    auto failure = last_error();
    close_handle(job);
    if (!options.job_optional) return failure;
  }

  HANDLE in = nullptr, out = nullptr, err = nullptr, out_read = nullptr, err_read = nullptr;
  auto close_all = [&] {
    close_handle(in);
    close_handle(out);
    close_handle(err);
    close_handle(out_read);
    close_handle(err_read);
  };
  if (options.capture_output) {
    if (!make_pipe(out_read, out) || !make_pipe(err_read, err)) {
      auto failure = last_error();
      close_all();
      close_handle(job);
      return failure;
    }
  } else {
    if (options.output_file) {
      SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
      out = CreateFileW(options.output_file->wstring().c_str(), FILE_APPEND_DATA,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (out == INVALID_HANDLE_VALUE) out = nullptr;
      if (out && !DuplicateHandle(GetCurrentProcess(), out, GetCurrentProcess(), &err, 0, TRUE,
                                  DUPLICATE_SAME_ACCESS))
        err = nullptr;
    }
    if (!out) out = options.stdout_null ? open_null(GENERIC_WRITE) : nullptr;
    if (!err) err = options.stderr_null ? open_null(GENERIC_WRITE) : nullptr;
  }
  if (options.stdin_null) in = open_null(GENERIC_READ);

  // Only the standard handles are inherited, whatever else other threads hold inheritable right now.
  std::vector<HANDLE> inherit;
  for (HANDLE h : {in, out, err})
    if (h && h != INVALID_HANDLE_VALUE && std::find(inherit.begin(), inherit.end(), h) == inherit.end())
      inherit.push_back(h);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attr_storage(size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_storage.data());
  bool attrs_ok = InitializeProcThreadAttributeList(attrs, 1, 0, &size);
  if (attrs_ok && !inherit.empty())
    attrs_ok = UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                         inherit.size() * sizeof(HANDLE), nullptr, nullptr);
  if (!attrs_ok) {
    auto failure = last_error();
    close_all();
    close_handle(job);
    return failure;
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in ? in : GetStdHandle(STD_INPUT_HANDLE);
  si.StartupInfo.hStdOutput = out ? out : GetStdHandle(STD_OUTPUT_HANDLE);
  si.StartupInfo.hStdError = err ? err : GetStdHandle(STD_ERROR_HANDLE);
  si.lpAttributeList = attrs;
  std::wstring env = environment_block(options.extra_env);
  std::wstring line = call.command_line;
  PROCESS_INFORMATION pi{};
  BOOL created =
      CreateProcessW(call.application.c_str(), line.data(), nullptr, nullptr, !inherit.empty(), call.flags,
                     env.data(), call.cwd ? call.cwd->c_str() : nullptr, &si.StartupInfo, &pi);
  DWORD create_error = GetLastError();
  DeleteProcThreadAttributeList(attrs);
  close_handle(in);
  close_handle(out);
  close_handle(err);
  if (!created) {
    close_all();
    close_handle(job);
    return fail(error_text(static_cast<int>(create_error)), kOsError);
  }
  if (job && !assign_job(job, pi.hProcess) && !options.job_optional) {
    auto failure = last_error();
    TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    close_all();
    close_handle(job);
    return failure;
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  Child child;
  child.pid = static_cast<pid_t>(pi.dwProcessId);
  {
    std::lock_guard lock(table_mutex());
    auto& slot = table()[child.pid];
    close_handle(slot.process);  // an old entry under a number the system gave out again
    close_handle(slot.job);
    slot = Tracked{pi.hProcess, job};
  }
  if (options.capture_output) {
    child.stdout_fd = to_fd(out_read);
    child.stderr_fd = to_fd(err_read);
  }
  return child;
}

Result<void> spawn_detached(const std::vector<std::string>& argv,
                            const std::optional<std::filesystem::path>& cwd) {
  SpawnOptions options;
  options.stdout_null = true;
  options.stderr_null = true;
  options.cwd = cwd;
  options.console_window = true;  // an application the user asked for: it shows what it shows
  Result<Child> child = spawn(argv, options);
  if (!child) return fail(child.error());
  // It lives on by itself: its job (without kill-on-close) and handles are let go at once.
  std::lock_guard lock(table_mutex());
  auto it = table().find(child->pid);
  if (it != table().end()) {
    close_handle(it->second.process);
    close_handle(it->second.job);
    table().erase(it);
  }
  return {};
}

std::string relaunch_marker() { return std::to_string(GetCurrentProcessId()); }

void wait_for_relauncher(std::chrono::milliseconds bound) {
  std::wstring named(32, L'\0');
  DWORD length = GetEnvironmentVariableW(win::to_wide(kRelaunchedFromVariable).c_str(), named.data(),
                                         static_cast<DWORD>(named.size()));
  SetEnvironmentVariableW(win::to_wide(kRelaunchedFromVariable).c_str(), nullptr);
  if (length == 0 || length >= named.size()) return;
  DWORD pid = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (named[i] < L'0' || named[i] > L'9') return;
    pid = pid * 10 + static_cast<DWORD>(named[i] - L'0');
  }
  // A handle keeps the number from being given to another process while we wait on it.
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return;
  WaitForSingleObject(h, static_cast<DWORD>(bound.count()));
  CloseHandle(h);
}

bool is_running(pid_t pid) {
  if (pid <= 0) return false;
  if (HANDLE h = tracked_process(pid)) return WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!h) return false;
  bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return running;
}

Result<std::optional<std::int32_t>> peek_exit(pid_t pid) {
  HANDLE h = pid > 0 ? tracked_process(pid) : nullptr;
  if (!h) return fail(error_text(ERROR_INVALID_HANDLE), kOsError);
  DWORD waited = WaitForSingleObject(h, 0);
  if (waited == WAIT_TIMEOUT) return std::optional<std::int32_t>();
  DWORD code = 0;
  if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(h, &code)) return last_error();
  return std::optional<std::int32_t>(static_cast<std::int32_t>(code));
}

Result<std::optional<std::int32_t>> check_exit(pid_t pid) {
  auto status = peek_exit(pid);
  if (status && *status) release(pid);
  return status;
}

void kill_tree(pid_t pid) {
  if (pid <= 0) return;
  HANDLE process = nullptr, job = nullptr;
  {
    std::lock_guard lock(table_mutex());
    auto it = table().find(pid);
    if (it == table().end()) return;  // not ours, or already collected: the number may be a stranger's
    process = it->second.process;
    job = it->second.job;
  }
  // taskkill /T as the system's tools see the tree; then the job, which also holds the children whose
  // parent has already ended; then the child itself.
  if (process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    SpawnOptions quiet;
    quiet.stdout_null = quiet.stderr_null = true;
    if (auto taskkill = spawn({"taskkill", "/PID", std::to_string(pid), "/T", "/F"}, quiet)) {
      wait_exit(taskkill->pid, std::chrono::seconds(10));
      kill_tree(taskkill->pid);
    }
  }
  if (job) TerminateJobObject(job, 1);
  if (process) TerminateProcess(process, 1);
}

void kill_group_leftovers(pid_t pgid) {
  if (pgid <= 0) return;
  std::lock_guard lock(table_mutex());
  auto it = table().find(pgid);
  if (it == table().end() || !it->second.job) return;
  TerminateJobObject(it->second.job, 1);
  if (!it->second.process) {
    close_handle(it->second.job);
    table().erase(it);
  }
}

std::optional<int> wait_exit(pid_t pid, std::optional<std::chrono::milliseconds> timeout) {
  HANDLE h = pid > 0 ? tracked_process(pid) : nullptr;
  if (!h) return std::nullopt;
  DWORD limit = timeout ? static_cast<DWORD>(std::min<long long>(timeout->count(), INFINITE - 1)) : INFINITE;
  if (WaitForSingleObject(h, limit) != WAIT_OBJECT_0) return std::nullopt;
  auto code = exit_code_of(h);
  release(pid);
  return code ? std::optional<int>(*code) : std::nullopt;
}

}  // namespace corvantis::os
