// The Windows form of the child-process layer, run under wine: job objects, pipes, command lines.
#include <windows.h>
// (the shell header needs the base one first)
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <mutex>
#include <string>
#include <thread>

#include "os/agent_shell.h"
#include "os/captured_process.h"
#include "os/process.h"
#include "os/win/process_win.h"
#include "os/win/wide.h"
#include "test_support.h"

using namespace corvantis;
using namespace std::chrono_literals;

namespace {

class RecordingSpawner {
 public:
  RecordingSpawner() {
    os::win::set_create_process_hook([this](const os::win::CreateProcessCall& call) {
      calls.push_back(call);
      return static_cast<DWORD>(ERROR_ACCESS_DENIED);
    });
  }
  ~RecordingSpawner() { os::win::set_create_process_hook(nullptr); }
  std::vector<os::win::CreateProcessCall> calls;
};

}  // namespace

TEST(WinCommandLine, QuotesEachArgumentAsTheRuntimeReadsItBack) {
  struct Case {
    std::string argument;
    std::wstring quoted;
  } cases[] = {
      {"plain", L"plain"},
      {"", L"\"\""},
      {"two words", L"\"two words\""},
      {"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {"C:\\dir\\", L"C:\\dir\\"},
      {"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
      {"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
      {"tab\there", L"\"tab\there\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::win::quote_argument(os::win::to_wide(c.argument)), c.quoted) << c.argument;
  // What the quoting makes, the system's own parser gives back unchanged.
  std::vector<std::string> argv = {"prog", "a b", "x\"y", "end\\", "\\\\server\\share\\", ""};
  int count = 0;
  std::wstring line = os::win::command_line(argv);
  LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(count, static_cast<int>(argv.size()));
  for (int i = 1; i < count; ++i) EXPECT_EQ(os::win::to_utf8(parsed[i]), argv[static_cast<std::size_t>(i)]);
  LocalFree(parsed);
}

TEST(WinAgentShell, PowerShellGetsTheExactCommandLineWithoutAWindow) {
  RecordingSpawner recorder;
  os::SpawnOptions options;
  options.capture_output = true;
  auto child =
      os::spawn(os::agent_shell_argv("Get-ChildItem 'C:\\Program Files' | Select-Object -First 2"), options);
  ASSERT_FALSE(child.has_value());
  ASSERT_EQ(recorder.calls.size(), 1u);
  const auto& call = recorder.calls[0];
  EXPECT_EQ(call.command_line,
            L"powershell.exe -NoLogo -NoProfile -NonInteractive -Command \"[Console]::OutputEncoding="
            L"[Text.Encoding]::UTF8; Get-ChildItem 'C:\\Program Files' | Select-Object -First 2\"");
  EXPECT_TRUE(call.flags & CREATE_NO_WINDOW);
  EXPECT_FALSE(call.flags & CREATE_NEW_CONSOLE);
  EXPECT_TRUE(call.stdin_null);
  // Found on the search path, never in the current folder.
  EXPECT_THAT(os::win::to_utf8(call.application), testing::EndsWith("powershell.exe"));
}

TEST(WinAgentShell, AQuoteInsideTheCommandSurvivesAsOneArgument) {
  RecordingSpawner recorder;
  (void)os::spawn(os::agent_shell_argv("Write-Output \"a b\"\\"), {});
  ASSERT_EQ(recorder.calls.size(), 1u);
  int count = 0;
  LPWSTR* parsed = CommandLineToArgvW(recorder.calls[0].command_line.c_str(), &count);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(os::win::to_utf8(parsed[5]),
            "[Console]::OutputEncoding=[Text.Encoding]::UTF8; Write-Output \"a b\"\\");
  LocalFree(parsed);
}

TEST(WinSpawn, AConsoleIsGivenOnlyWhenAsked) {
  RecordingSpawner recorder;
  os::SpawnOptions options;
  options.console_window = true;
  (void)os::spawn({"cmd", "/C", "echo"}, options);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_TRUE(recorder.calls[0].flags & CREATE_NEW_CONSOLE);
  EXPECT_FALSE(recorder.calls[0].flags & CREATE_NO_WINDOW);
}

TEST(WinDirLine, RunsThroughTheInterpreterOnlyWithoutCharactersItWouldRead) {
  auto line = os::win::dir_line_argv({"dir", "/b", "C:\\Users"});
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, (std::vector<std::string>{"cmd", "/C", "dir /b C:\\Users"}));
  for (std::string bad : {"a&b", "a|b", "a>b", "a<b", "a^b", "%PATH%", "\"x\"", "(x)", "a\nb", "a\rb"}) {
    auto refused = os::win::dir_line_argv({"dir", bad});
    EXPECT_FALSE(refused.has_value()) << bad;
  }
  RecordingSpawner recorder;
  (void)os::spawn({"dir", "C:\\", "&", "calc"}, {});
  EXPECT_TRUE(recorder.calls.empty()) << "a refused dir line starts nothing";
}

TEST(WinDirLine, ListsAFolderThroughCmd) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"corvantis-dir-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  HANDLE f = CreateFileW((folder + L"\\marker-file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  CloseHandle(f);
  test::Collected out, err;
  os::CapturedProcess child =
      os::start_captured({"dir", "/b", os::win::to_utf8(folder)}, {}, out.sink(), err.sink());
  ASSERT_GT(child.pid, 0) << child.error;
  EXPECT_EQ(os::wait_exit(child.pid, 30s), 0);
  os::collect_output(child);
  EXPECT_THAT(out.get(), testing::HasSubstr("marker-file.txt"));
  DeleteFileW((folder + L"\\marker-file.txt").c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(WinSpawn, CapturesBothStreamsAndTheExitCode) {
  test::Collected out, err;
  os::CapturedProcess child = os::start_captured(
      {test::helper_path(), "exit", "7", "h\xc3\xa9llo w\xc3\xb6rld"}, {}, out.sink(), err.sink());
  ASSERT_GT(child.pid, 0) << child.error;
  EXPECT_EQ(os::wait_exit(child.pid, 30s), 7);
  os::collect_output(child);
  EXPECT_EQ(out.get(), "h\xc3\xa9llo w\xc3\xb6rld");
  EXPECT_EQ(err.get(), "err");
}

TEST(WinSpawn, AMissingProgramIsTheSystemsError) {
  auto child = os::spawn({"no-such-program-here"}, {});
  ASSERT_FALSE(child.has_value());
  EXPECT_EQ(child.error().code, os::kOsError);
  EXPECT_THAT(child.error().text, testing::EndsWith("(os error 2)"));
  EXPECT_EQ(os::find_on_path("no-such-program-here"), "");
  EXPECT_THAT(os::find_on_path("cmd"), testing::EndsWith("cmd.exe"));
}

TEST(WinSpawn, TheHasItEndedQuestionAnswersOnceEnded) {
  auto child = os::spawn({test::helper_path(), "sleep", "300"}, {});
  ASSERT_TRUE(child.has_value()) << child.error();
  auto early = os::check_exit(child->pid);
  ASSERT_TRUE(early.has_value());
  EXPECT_FALSE(early->has_value());
  EXPECT_TRUE(os::is_running(child->pid));
  ASSERT_EQ(os::wait_exit(child->pid, 30s), 0);
  EXPECT_FALSE(os::is_running(child->pid));
  // Collected: the number is no longer ours to ask about.
  EXPECT_FALSE(os::check_exit(child->pid).has_value());
}

TEST(WinJobObject, ClosingAKillOnCloseJobEndsTheWholeTree) {
  test::Collected out, err;
  os::SpawnOptions options;
  options.parent_death_signal = 1;  // the kill-on-close job
  os::CapturedProcess child =
      os::start_captured({test::helper_path(), "tree", "60000"}, options, out.sink(), err.sink());
  ASSERT_GT(child.pid, 0) << child.error;
  DWORD grandchild = test::first_number(out);
  ASSERT_NE(grandchild, 0u);
  ASSERT_FALSE(test::ends_within(grandchild, 200ms));
  ASSERT_TRUE(os::win::close_job(child.pid));
  EXPECT_TRUE(test::ends_within(static_cast<DWORD>(child.pid), 10s));
  EXPECT_TRUE(test::ends_within(grandchild, 10s));
  os::wait_exit(child.pid, 10s);
  os::collect_output(child);
}

// A job the system refuses at any step fails the spawn and starts nothing, unless the caller asked for a
// child that runs without one: then only a joining that failed leaves the job held.
TEST(WinJobObject, AJobTheSystemRefusesFailsTheSpawnUnlessTheJobIsOptional) {
  struct JobFaultScope {
    explicit JobFaultScope(os::win::JobFault f) { os::win::set_job_fault(f); }
    ~JobFaultScope() { os::win::set_job_fault(os::win::JobFault::None); }
  };
  for (auto fault : {os::win::JobFault::Create, os::win::JobFault::Limit, os::win::JobFault::Assign}) {
    SCOPED_TRACE(static_cast<int>(fault));
    JobFaultScope scope(fault);
    os::SpawnOptions options;
    options.parent_death_signal = 1;
    auto refused = os::spawn({test::helper_path(), "sleep", "60000"}, options);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, os::kOsError);

    options.job_optional = true;
    auto child = os::spawn({test::helper_path(), "sleep", "60000"}, options);
    ASSERT_TRUE(child.has_value()) << child.error();
    EXPECT_TRUE(os::is_running(child->pid));
    EXPECT_TRUE(os::win::job_members(child->pid).empty());
    EXPECT_EQ(os::win::close_job(child->pid), fault == os::win::JobFault::Assign);
    EXPECT_TRUE(os::is_running(child->pid));  // no job ended it
    os::kill_tree(child->pid);
    EXPECT_EQ(os::wait_exit(child->pid, 10s), 1);
  }
}

TEST(WinJobObject, KillTreeEndsTheChildAndWhatItStarted) {
  test::Collected out, err;
  os::CapturedProcess child =
      os::start_captured({test::helper_path(), "tree", "60000"}, {}, out.sink(), err.sink());
  ASSERT_GT(child.pid, 0) << child.error;
  DWORD grandchild = test::first_number(out);
  ASSERT_NE(grandchild, 0u);
  os::kill_tree(child.pid);
  EXPECT_EQ(os::wait_exit(child.pid, 10s), 1);
  EXPECT_TRUE(test::ends_within(grandchild, 10s));
  os::collect_output(child);
}

TEST(WinPipeReader, StopsWhileAGrandchildStillHoldsThePipe) {
  // The child ends at once; the grandchild it leaves behind keeps the pipe's write end for a minute.
  test::Collected out, err;
  os::CapturedProcess child =
      os::start_captured({test::helper_path(), "tree", "0", "60000"}, {}, out.sink(), err.sink());
  ASSERT_GT(child.pid, 0) << child.error;
  DWORD grandchild = test::first_number(out);
  ASSERT_EQ(os::wait_exit(child.pid, 10s), 0);
  auto started = std::chrono::steady_clock::now();
  os::collect_output(child);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  if (grandchild) test::ends_within(grandchild, 0ms);
}
