#pragma once
// The command line of the agent's shell.
//
// Windows: "powershell.exe" found on the search path, with "-NoLogo", "-NoProfile", "-NonInteractive",
// "-Command" and one last argument "[Console]::OutputEncoding=[Text.Encoding]::UTF8; " followed by the
// command (quoted as one argument by the usual command-line rules), started with CREATE_NO_WINDOW.
// Linux: "/bin/bash -c <command>" (no PowerShell here); bash writes what the commands write, and UTF-8
// is already the locale's encoding.
// On both, standard input is the null device: a command that reads input sees its end at once.

#include <string>
#include <vector>

namespace corvantis::os {

std::vector<std::string> agent_shell_argv(const std::string& command);

}  // namespace corvantis::os
