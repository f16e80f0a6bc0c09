#include "os/bridge_scripts.h"

#include "os/regular_file.h"

namespace corvantis::os {

std::string bridge_script_resource(std::string_view ps1_name) {
#ifdef _WIN32
  return "resources/" + std::string(ps1_name);
#else
  std::string name(ps1_name);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ps1") == 0)
    name.replace(name.size() - 4, 4, ".sh");
  return "resources/bridges/" + name;
#endif
}

std::optional<std::vector<std::string>> bridge_script_argv(const std::filesystem::path& script,
                                                           const std::vector<std::string>& args) {
  auto path = argument_text(script);
  if (!path) return std::nullopt;
#ifdef _WIN32
  std::vector<std::string> argv{"powershell", "-NoProfile", "-ExecutionPolicy", "Bypass", "-File", *path};
#else
  std::vector<std::string> argv{"/bin/bash", *path};
#endif
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace corvantis::os
