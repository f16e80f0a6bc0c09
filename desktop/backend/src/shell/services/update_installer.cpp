#include "shell/services/update_installer.h"

#include <thread>

#include "base/text.h"
#include "os/process.h"
#include "os/regular_file.h"
#include "shell/services/update_helper_protocol.h"

namespace corvantis::shell {
namespace {

// The path as the installer's command line carries it.
std::string argument(const std::filesystem::path& path) {
  return os::argument_text(path).value_or(os::path_text(path));
}

class SystemInstaller : public Installer {
 public:
  Result<void> start(const std::vector<std::string>& argv) override {
    os::SpawnOptions options;
    options.stdout_null = options.stderr_null = true;
    Result<os::Child> child = os::spawn(argv, options);
    if (!child) return fail("could not start the installer: " + child.error().text, child.error().code);
    // The installer outlives this program; until then it is reaped here so that it leaves no zombie.
    std::thread([pid = child->pid] { os::wait_exit(pid); }).detach();
    return {};
  }
  Result<int> run(const std::vector<std::string>& argv) override {
    // The package manager's lines go to the program's own error stream, where a failed install can be read.
    Result<os::Child> child = os::spawn(argv, os::SpawnOptions{});
    if (!child) return fail("could not start the installer: " + child.error().text, child.error().code);
    return os::wait_exit(child->pid).value_or(-1);
  }
};

// Stands in for every installer: the installer's command line goes to one program.
class ProgramInstaller : public SystemInstaller {
 public:
  explicit ProgramInstaller(std::string program) : program_(std::move(program)) {}
  Result<void> start(const std::vector<std::string>& argv) override {
    return SystemInstaller::start(with(argv));
  }
  Result<int> run(const std::vector<std::string>& argv) override { return SystemInstaller::run(with(argv)); }

 private:
  std::vector<std::string> with(const std::vector<std::string>& argv) const {
    std::vector<std::string> all = {program_};
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
  }
  std::string program_;
};

bool is_debian_package(const std::filesystem::path& path) {
  return text::ascii_lower(os::path_text(path.extension())) == ".deb";
}

// pkexec's own statuses: the user dismissed the request, or no authorisation could be obtained.
constexpr int kAuthorisationDismissed = 126;
constexpr int kAuthorisationUnavailable = 127;

}  // namespace

std::shared_ptr<Installer> system_installer() { return std::make_shared<SystemInstaller>(); }
std::shared_ptr<Installer> program_installer(std::string program) {
  return std::make_shared<ProgramInstaller>(std::move(program));
}

std::vector<std::string> debian_install_command(const std::filesystem::path& path,
                                                const std::string& signature) {
  return {kPkexec, kUpdateHelper, argument(std::filesystem::absolute(path)), signature};
}

std::vector<std::string> installer_command(const std::filesystem::path& path, config::InstallMode mode) {
  std::string ext = text::ascii_lower(os::path_text(path.extension()));
  if (ext == ".msi") {
    std::vector<std::string> cmd = {"msiexec", "/i", argument(path)};
    if (mode == config::InstallMode::Quiet)
      cmd.push_back("/quiet");
    else if (mode == config::InstallMode::Passive)
      cmd.push_back("/passive");
    cmd.insert(cmd.end(), {"/promptrestart", "AUTOLAUNCHAPP=True"});
    return cmd;
  }
  std::vector<std::string> cmd = {argument(path)};
  if (mode == config::InstallMode::Quiet)
    cmd.push_back("/S");
  else if (mode == config::InstallMode::Passive)
    cmd.insert(cmd.end(), {"/P", "/R"});
  cmd.insert(cmd.end(), {"/UPDATE", "/ARGS"});
  return cmd;
}

Result<AfterInstall> install_package(Installer& installer, const std::filesystem::path& path,
                                     const std::string& platform, const std::string& signature,
                                     config::InstallMode mode) {
  if (platform.rfind("windows-", 0) == 0) {
    if (auto started = installer.start(installer_command(path, mode)); !started) return fail(started.error());
    return AfterInstall::Exit;
  }
  if (platform.rfind("linux-", 0) != 0) return fail("the update is for an unknown platform: " + platform);
  if (!is_debian_package(path))
    return fail("a Linux update must be a Debian package (.deb), not " + os::path_text(path.filename()));
  Result<int> status = installer.run(debian_install_command(path, signature));
  if (!status) return fail("the update was not installed: " + status.error().text);
  const char* why = nullptr;
  switch (*status) {
    case kHelperInstalled:
      return AfterInstall::KeepRunning;
    case kAuthorisationDismissed:
    case kAuthorisationUnavailable:
      why = "authorisation refused";
      break;
    case kHelperSignatureRefused:
      why = "the installer refused the package's signature";
      break;
    case kHelperUnreadable:
      why = "the installer could not read the package";
      break;
    case kHelperNotInstalled:
      why = "the installed package could not be found";
      break;
    case kHelperNotNewer:
      why = "the package is not newer than the installed one";
      break;
    case kHelperUsage:
      why = "the installer was called wrongly";
      break;
  }
  if (why) return fail(std::string("the update was not installed: ") + why);
  return fail("the update was not installed: apt-get ended with status " + std::to_string(*status));
}

}  // namespace corvantis::shell
