#pragma once
// What the Windows form of os/process adds for its own callers and tests: the command line a child is
// given, the child's job object, and a hook that records process creation instead of doing it.
#include <sys/types.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace corvantis::os::win {

// One argument as the C runtime's command-line parser reads it back (the usual Windows rules: quotes
// around an argument with blanks or quotes, backslashes doubled only before a quote).
std::wstring quote_argument(const std::wstring& argument);
// The program's own name first, then each argument quoted, separated by single spaces.
std::wstring command_line(const std::vector<std::string>& argv);

// "dir" is a built-in of the command interpreter: cmd /C with the whole line. A line that holds a
// character the interpreter would read (& | < > ^ % " ( ) or a line break) is refused, so that nothing
// can be chained to the listing.
Result<std::vector<std::string>> dir_line_argv(const std::vector<std::string>& argv);

struct CreateProcessCall {
  std::wstring application;  // the program as found on the search path
  std::wstring command_line;
  DWORD flags = 0;
  std::optional<std::wstring> cwd;
  bool stdin_null = false;
  bool kill_on_close = false;
};
// Replaces process creation for the whole program (tests record what would be started); its answer is
// the system error code spawn then fails with. nullptr puts the real creation back.
using CreateProcessHook = std::function<DWORD(const CreateProcessCall&)>;
void set_create_process_hook(CreateProcessHook hook);

// Makes the next job objects fail at one step, as a system that refuses them would (tests); None puts the
// real calls back.
enum class JobFault { None, Create, Limit, Assign };
void set_job_fault(JobFault fault);

// Closes our handle on the job object of a child we started (the Windows form of its process group);
// for a kill-on-close child that ends the child and everything it started. False when we hold none.
bool close_job(pid_t pid);

// The processes still running in the job of a child we started; empty when we hold no job for it.
std::vector<DWORD> job_members(pid_t pid);

// The image names of "tasklist /FO CSV /NH" output: lower-cased, the first column of each line with its
// quotes and one trailing ".exe" taken off.
std::vector<std::string> tasklist_image_names(const std::string& output);

}  // namespace corvantis::os::win
