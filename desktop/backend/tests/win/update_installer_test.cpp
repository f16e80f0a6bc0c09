// Starting a downloaded update on Windows, run under wine: the installer's switches for each install mode
// and package kind, and a real start of an installer (the test helper under a setup program's name) from a
// program that ends at once, as the program does to be replaced; the installer records the line it was
// given after that. It must outlive the program, so it is started outside a kill-on-close job.
#include <windows.h>
// (after the base header)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "os/process.h"
#include "os/regular_file.h"
#include "os/win/process_win.h"
#include "os/win/wide.h"
#include "shell/services/update_installer.h"
#include "test_support.h"

using namespace corvantis;
namespace fs = std::filesystem;
using config::InstallMode;

TEST(WinUpdateInstaller, SwitchesFollowTheInstallModeAndThePackageKind) {
  const fs::path exe = L"C:\\Users\\\u00C5sa\\AppData\\Local\\Temp\\upd\\Corvantis_0.2.0_x64-setup.exe";
  const fs::path msi = L"C:\\Users\\\u00C5sa\\AppData\\Local\\Temp\\upd\\Corvantis_0.2.0_x64.MSI";
  const std::string exe_text =
      "C:\\Users\\\xC3\x85sa\\AppData\\Local\\Temp\\upd\\Corvantis_0.2.0_x64-setup.exe";
  const std::string msi_text = "C:\\Users\\\xC3\x85sa\\AppData\\Local\\Temp\\upd\\Corvantis_0.2.0_x64.MSI";
  struct Case {
    fs::path package;
    InstallMode mode;
    std::vector<std::string> want;
  } cases[] = {
      {exe, InstallMode::Passive, {exe_text, "/P", "/R", "/UPDATE", "/ARGS"}},
      {exe, InstallMode::Quiet, {exe_text, "/S", "/UPDATE", "/ARGS"}},
      {exe, InstallMode::BasicUi, {exe_text, "/UPDATE", "/ARGS"}},
      {msi,
       InstallMode::Passive,
       {"msiexec", "/i", msi_text, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True"}},
      {msi,
       InstallMode::Quiet,
       {"msiexec", "/i", msi_text, "/quiet", "/promptrestart", "AUTOLAUNCHAPP=True"}},
      {msi, InstallMode::BasicUi, {"msiexec", "/i", msi_text, "/promptrestart", "AUTOLAUNCHAPP=True"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::installer_command(c.package, c.mode), c.want);
}

TEST(WinUpdateInstaller, TheInstallerStartsWithItsLineAndOutlivesTheProgram) {
  const fs::path folder =
      fs::temp_directory_path() / ("corvantis update " + std::to_string(GetCurrentProcessId()));
  fs::create_directories(folder);
  const fs::path package = folder / "Corvantis_0.2.0_x64-setup.exe";
  fs::copy_file(test::helper_path(), package, fs::copy_options::overwrite_existing);
  const auto argv = shell::installer_command(package, InstallMode::Passive);

  // Started outside a kill-on-close job and without a window of its own.
  std::vector<os::win::CreateProcessCall> calls;
  os::win::set_create_process_hook([&](const os::win::CreateProcessCall& call) {
    calls.push_back(call);
    return static_cast<DWORD>(ERROR_ACCESS_DENIED);
  });
  auto refused = shell::system_installer()->start(argv);
  os::win::set_create_process_hook(nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text.rfind("could not start the installer: ", 0), 0u) << refused.error().text;
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].kill_on_close);
  EXPECT_EQ(calls[0].command_line, L"\"" + package.wstring() + L"\" /P /R /UPDATE /ARGS");

  // A real start from a program that ends right after it, as the program does to be replaced: the
  // installer writes its line only once that program has ended, so the line shows it outlived it.
  const fs::path record = folder / "line.txt";
  std::vector<std::string> launcher{test::helper_path(), "start-installer", os::path_text(record)};
  launcher.insert(launcher.end(), argv.begin(), argv.end());
  os::SpawnOptions options;
  options.stdout_null = options.stderr_null = true;
  auto program = os::spawn(launcher, options);
  ASSERT_TRUE(program) << program.error().text;
  ASSERT_EQ(os::wait_exit(program->pid, std::chrono::seconds(30)), 0);
  std::string line;
  for (int i = 0; i < 200 && line.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(record, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    line = s.str();
  }
  EXPECT_EQ(line, std::string("\"") + os::win::to_utf8(package.wstring()) + "\" /P /R /UPDATE /ARGS");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::error_code ec;
  fs::remove_all(folder, ec);
}
