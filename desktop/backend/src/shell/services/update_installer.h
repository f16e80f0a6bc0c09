#pragma once
// Starting a downloaded update package: the installer's command line for the install mode, and the start
// itself (the installer outlives the program, which exits so that it can be replaced). Apart from the
// update service's downloads and signatures so that it builds wherever the platform layer does.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/deep_link_update.h"

namespace corvantis::shell {

// Starts an installer: the program and its arguments; the error when it could not start.
class Installer {
 public:
  virtual ~Installer() = default;
  virtual Result<void> start(const std::vector<std::string>& argv) = 0;
};
std::shared_ptr<Installer> system_installer();

// The installer's command line for a package saved at `path` (the install mode decides the switches).
std::vector<std::string> installer_command(const std::filesystem::path& path, config::InstallMode mode);

}  // namespace corvantis::shell
