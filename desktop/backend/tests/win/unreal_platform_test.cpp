// The engine look-ups on Windows, run under wine: registry values read back through the system's own
// "reg" tool, and the exact tool lines (checked by recording, since wine has no PowerShell).
#include <windows.h>
// (after the base header)
#include <gtest/gtest.h>

#include "os/bridge_scripts.h"
#include "os/reg_query.h"
#include "os/unreal_platform.h"
#include "os/win/process_win.h"
#include "os/win/wide.h"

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
  EXPECT_TRUE(lookups.editor_command_lines().empty());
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

TEST(WinEngineLookups, SetUpScriptsArePowerShellFilesBesideTheProgram) {
  EXPECT_EQ(os::bridge_script_resource("setup-revit.ps1"), "resources/setup-revit.ps1");
  std::vector<std::string> want = {"powershell", "-NoProfile",      "-ExecutionPolicy", "Bypass", "-File",
                                   "C:\\app\\resources\\setup-revit.ps1", "-Action",  "status"};
  EXPECT_EQ(os::bridge_script_argv("C:\\app\\resources\\setup-revit.ps1", {"-Action", "status"}), want);
}
