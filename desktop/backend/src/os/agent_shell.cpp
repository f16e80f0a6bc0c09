#include "os/agent_shell.h"

namespace corvantis::os {

std::vector<std::string> agent_shell_argv(const std::string& command) { return {"/bin/bash", "-c", command}; }

}  // namespace corvantis::os
