// Windows form of the agent's shell: PowerShell, without a profile or prompts, told to write UTF-8 (its
// default is the console's code page). The spawn quotes the command as one argument.
#include "os/agent_shell.h"

namespace corvantis::os {

std::vector<std::string> agent_shell_argv(const std::string& command) {
  return {"powershell.exe",  "-NoLogo",  "-NoProfile",
          "-NonInteractive", "-Command", "[Console]::OutputEncoding=[Text.Encoding]::UTF8; " + command};
}

}  // namespace corvantis::os
