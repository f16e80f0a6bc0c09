// The engine look-ups on Windows, run under wine: registry values read back through the system's own
// "reg" tool, and the exact tool lines (checked by recording, since wine has no PowerShell).
#include <windows.h>
// (after the base header)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "os/captured_process.h"

#include "integrations/setup_bridges.h"
#include "os/bridge_scripts.h"
#include "os/file_tree.h"
#include "os/reg_query.h"
#include "os/unreal_platform.h"
#include "os/win/process_win.h"
#include "os/win/wide.h"
#include "test_files.h"
#include "test_support.h"

using namespace corvantis;

namespace {

const wchar_t* kBuildsKey = L"Software\\Epic Games\\Unreal Engine\\Builds";

struct RegistryValue {
  std::wstring name;
  RegistryValue(const std::wstring& value_name, DWORD type, const std::wstring& data) : name(value_name) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kBuildsKey, name.c_str(), type, data.c_str(),
                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  }
  ~RegistryValue() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kBuildsKey, name.c_str()); }
};

}  // namespace

TEST(WinEngineLookups, RegistryStringValuesComeBackThroughTheRegTool) {
  std::wstring id = L"{5A1D0C2E-" + std::to_wstring(GetCurrentProcessId()) + L"}";
  RegistryValue plain(id, REG_SZ, L"D:\\Engines\\Custom Build");
  RegistryValue expandable(id + L"-x", REG_EXPAND_SZ, L"%ProgramFiles%\\UE");
  DWORD number = 7;
  RegSetKeyValueW(HKEY_CURRENT_USER, kBuildsKey, (id + L"-n").c_str(), REG_DWORD, &number, sizeof number);
  auto lookups = os::unreal::system_engine_lookups();
  const std::string key = "HKCU\\Software\\Epic Games\\Unreal Engine\\Builds";
  const std::string name = os::win::to_utf8(id);
  EXPECT_EQ(lookups.registry(key, name), "D:\\Engines\\Custom Build");
  EXPECT_EQ(lookups.registry(key, name + "-x"), "%ProgramFiles%\\UE");  // not expanded
  EXPECT_EQ(lookups.registry(key, name + "-n"), std::nullopt);          // not a string
  EXPECT_EQ(lookups.registry(key, name + "-missing"), std::nullopt);
  EXPECT_EQ(lookups.registry("HKCU\\Software\\No Such Vendor\\Key", name), std::nullopt);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kBuildsKey, (id + L"-n").c_str());
}

TEST(WinEngineLookups, ToolsRunWithoutAWindowWithTheirExactLines) {
  std::vector<os::win::CreateProcessCall> calls;
  os::win::set_create_process_hook([&](const os::win::CreateProcessCall& call) {
    calls.push_back(call);
    return static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
  });
  auto lookups = os::unreal::system_engine_lookups();
  // Tools that cannot be started answer nothing: no value, no running editor.
  EXPECT_EQ(lookups.registry("HKLM\\SOFTWARE\\EpicGames\\Unreal Engine\\5.8", "InstalledDirectory"),
            std::nullopt);
  EXPECT_EQ(lookups.editor_command_lines(), std::vector<std::string>{});
  os::win::set_create_process_hook(nullptr);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].command_line,
            L"reg query \"HKLM\\SOFTWARE\\EpicGames\\Unreal Engine\\5.8\" /v InstalledDirectory");
  EXPECT_EQ(calls[1].command_line,
            L"powershell -NoProfile -Command \"Get-CimInstance Win32_Process | Where-Object { $_.Name -like "
            L"'UnrealEditor*' } | Select-Object -ExpandProperty CommandLine\"");
  for (const auto& call : calls) {
    EXPECT_TRUE(call.flags & CREATE_NO_WINDOW);
    EXPECT_TRUE(call.stdin_null);
  }
}

// A running-editor query that never answers is ended and counts as an editor running: an install or
// build must not go ahead on a guess. The helper stands in for a PowerShell that hangs.
TEST(WinEngineLookups, AQueryThatNeverEndsAnswersNothingAndIsEnded) {
  namespace fs = std::filesystem;
  const fs::path bin =
      fs::temp_directory_path() / ("corvantis-hung " + std::to_string(GetCurrentProcessId()));
  fs::create_directories(bin);
  fs::copy_file(test::helper_path(), bin / "powershell.exe", fs::copy_options::overwrite_existing);
  const std::wstring old_path = _wgetenv(L"PATH") ? _wgetenv(L"PATH") : L"";
  SetEnvironmentVariableW(L"PATH", (bin.wstring() + L";" + old_path).c_str());
  const auto before = std::chrono::steady_clock::now();
  auto lines = os::unreal::engine_lookups_within(std::chrono::milliseconds(1500)).editor_command_lines();
  const auto took = std::chrono::steady_clock::now() - before;
  SetEnvironmentVariableW(L"PATH", old_path.c_str());
  EXPECT_EQ(lines, std::nullopt);
  EXPECT_LT(took, std::chrono::seconds(20));
  // Ended with what it started: its copy can be removed at once.
  std::error_code ec;
  fs::remove_all(bin, ec);
  EXPECT_FALSE(ec) << ec.message();
}

TEST(WinEngineLookups, SetUpScriptsArePowerShellFilesBesideTheProgram) {
  EXPECT_EQ(os::bridge_script_resource("setup-revit.ps1"), "resources/setup-revit.ps1");
  std::vector<std::string> want = {"powershell", "-NoProfile", "-ExecutionPolicy",
                                   "Bypass",     "-File",      "C:\\app\\resources\\setup-revit.ps1",
                                   "-Action",    "status"};
  EXPECT_EQ(os::bridge_script_argv("C:\\app\\resources\\setup-revit.ps1", {"-Action", "status"}), want);
  // A folder beyond ASCII reaches PowerShell as itself, not through the legacy code page; a path UTF-8
  // cannot carry runs nothing.
  auto argv = os::bridge_script_argv(L"C:\\Programas\\José 町\\resources\\setup-revit.ps1", {});
  ASSERT_TRUE(argv);
  EXPECT_EQ(argv->at(5), "C:\\Programas\\José 町\\resources\\setup-revit.ps1");
  EXPECT_EQ(os::bridge_script_argv(std::wstring(L"C:\\a\xD800.ps1"), {}), std::nullopt);
}

// A program installed under a folder named beyond ASCII: the Blender set-up hands PowerShell its script and
// the add-on archive under their own names, and the shipped runtimes are reported as UTF-8 paths that
// name them. The start is recorded (wine has no PowerShell) and refused, which is a failed set-up.
TEST(WinBridgeSetUp, ShippedFilesUnderAFolderBeyondAsciiKeepTheirNames) {
  namespace fs = std::filesystem;
  const fs::path base =
      fs::temp_directory_path() / ("corvantis bridges " + std::to_string(GetCurrentProcessId()));
  const fs::path root = base / os::path_from_text("Programas José 町");
  ASSERT_TRUE(os::remove_tree(base));
  const fs::path script = root / "resources" / "setup-blender.ps1";
  const fs::path addon = root / "resources" / "blender-addon" / "mcp-1.0.0.zip";
  test::put(script, "# set-up");
  test::put(addon, "zip");
  test::put(root / "resources" / "mcp-servers" / "blender-mcp" / "server.py", "");
  test::put(root / "resources" / "uv" / "uv.exe", "uv");
  integrations::BridgeFolders folders{{root, root / "local", root / "logs"}, std::nullopt};

  std::vector<os::win::CreateProcessCall> calls;
  os::win::set_create_process_hook([&](const os::win::CreateProcessCall& call) {
    calls.push_back(call);
    return static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
  });
  auto result = integrations::setup_blender(folders);
  os::win::set_create_process_hook(nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, integrations::kSetupFailed);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command_line, L"powershell -NoProfile -ExecutionPolicy Bypass -File \"" +
                                       script.wstring() + L"\" -Action install -AddonZip \"" +
                                       addon.wstring() + L"\"");

  auto runtime = integrations::bundled_mcp_runtime(folders.shipped);
  ASSERT_TRUE(runtime);
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(os::path_from_text((*runtime)["server_dirs"]["blender"].get<std::string>()),
                             root / "resources" / "mcp-servers" / "blender-mcp", ec));
  EXPECT_TRUE(fs::equivalent(os::path_from_text((*runtime)["uv_command"].get<std::string>()),
                             root / "local" / "mcp-host" / "corvantis-uv.exe", ec));
  EXPECT_FALSE((*runtime)["server_dirs"].contains("houdini"));
  EXPECT_TRUE(os::remove_tree(base));
}

// The engine's batch file through the system's own command interpreter: the line arrives as it was
// written, a "&" inside a quoted path chains nothing, and the tool's exit code comes back.
TEST(WinEngineLookups, TheBuildToolRunsThroughCmdWithItsLineAsItIs) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("corvantis-uat " + std::to_string(GetCurrentProcessId()));
  const fs::path tool = root / "UE 5.8" / "Engine" / "Build" / "BatchFiles" / "RunUAT.bat";
  fs::create_directories(tool.parent_path());
  std::ofstream(tool, std::ios::binary) << "@echo off\r\necho args: %*\r\nexit /b 7\r\n";
  const std::string tail = "BuildPlugin \"-Plugin=" + (root / "R&D Project" / "Corvantis.uplugin").string() +
                           "\" \"-Package=" + (root / "build" / "Package").string() +
                           "\" -TargetPlatforms=Win64 -Rocket";
  const std::string line = "\"" + tool.string() + "\" " + tail;

  auto start = os::unreal::build_tool_start({"unused"}, line);
  ASSERT_TRUE(start);
  EXPECT_EQ(*start->options.command_line, "cmd /C \"" + line + "\"");

  std::vector<os::win::CreateProcessCall> calls;
  os::win::set_create_process_hook([&](const os::win::CreateProcessCall& call) {
    calls.push_back(call);
    return static_cast<DWORD>(ERROR_ACCESS_DENIED);
  });
  os::start_captured(
      start->argv, start->options, [](const char*, std::size_t) {}, [](const char*, std::size_t) {});
  os::win::set_create_process_hook(nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command_line, os::win::to_wide("cmd /C \"" + line + "\""));
  EXPECT_TRUE(calls[0].flags & CREATE_NO_WINDOW);
  EXPECT_TRUE(calls[0].stdin_null);

  std::mutex mutex;
  std::string out;
  auto child = os::start_captured(
      start->argv, start->options,
      [&](const char* d, std::size_t n) {
        std::lock_guard lock(mutex);
        out.append(d, n);
      },
      [](const char*, std::size_t) {});
  ASSERT_GT(child.pid, 0) << child.error;
  EXPECT_EQ(os::wait_exit(child.pid, std::chrono::seconds(30)), 7);
  os::collect_output(child);
  EXPECT_EQ(out, "args: " + tail + "\r\n");

  // A path the interpreter cannot carry refuses the start.
  Result<std::string> refused = fail("unreal_build_failed", "unreal_build_failed");
  auto none = os::unreal::build_tool_start({"unused"}, refused);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "unreal_build_failed");
  std::error_code ec;
  fs::remove_all(root, ec);
}
