#pragma once
// Starting a downloaded update package: the installer's command line for the install mode, and the run
// itself. A Windows installer outlives the program, which exits so that it can be replaced; a Debian
// package is installed by our root helper (which checks its signature again on bytes the user can no
// longer change) while the program waits, and the program keeps running until the page relaunches it. Apart
// from the update service's downloads and signatures so that it builds wherever the platform layer does.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/deep_link_update.h"

namespace corvantis::shell {

// Runs installers: the program and its arguments.
class Installer {
 public:
  virtual ~Installer() = default;
  // Starts one that outlives the program; the error when it could not start.
  virtual Result<void> start(const std::vector<std::string>& argv) = 0;
  // Runs one to its end and answers its exit status; the error when it could not start.
  virtual Result<int> run(const std::vector<std::string>& argv) = 0;
};
std::shared_ptr<Installer> system_installer();
// Runs `program` in place of each installer, with the installer's command line as its arguments (tests).
std::shared_ptr<Installer> program_installer(std::string program);

// A Windows installer's command line for a package saved at `path` (the install mode decides the switches).
std::vector<std::string> installer_command(const std::filesystem::path& path, config::InstallMode mode);
// A Debian package's: the root helper through pkexec, which asks the user for the administrator's consent,
// every program named by its absolute path.
std::vector<std::string> debian_install_command(const std::filesystem::path& path,
                                                const std::string& signature);

// What the program does once the installer has been handed the package.
enum class AfterInstall { Exit, KeepRunning };

// Hands a saved package, signed for `platform` with `signature`, to its installer. A Linux platform's
// package must be a ".deb": it is installed and waited for (exit 0 is success, anything else fails with
// "the update was not installed: " and the reason), and any other file is refused, never run. A Windows
// platform's installer is started and the program must exit.
Result<AfterInstall> install_package(Installer& installer, const std::filesystem::path& path,
                                     const std::string& platform, const std::string& signature,
                                     config::InstallMode mode);

}  // namespace corvantis::shell
