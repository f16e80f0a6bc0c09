#include "os/bridge_scripts.h"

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

std::vector<std::string> bridge_script_argv(const std::filesystem::path& script,
                                            const std::vector<std::string>& args) {
#ifdef _WIN32
  std::vector<std::string> argv{"powershell", "-NoProfile", "-ExecutionPolicy",
                                "Bypass",     "-File",      script.string()};
#else
  std::vector<std::string> argv{"/bin/bash", script.string()};
#endif
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace corvantis::os
