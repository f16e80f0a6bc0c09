#pragma once
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace corvantis::bridge {

// The handler of every named command a page calls, after the shell's access check has passed. Returns
// false, without answering, for a name that is not one of the program's commands.
bool dispatch_command(shell::AppHandle& app, shell::Invocation inv, std::shared_ptr<shell::Responder> reply);

// Whether the named command's call or answer holds a secret (its row is marked so).
bool command_carries_secret(std::string_view name);

// The program's own command names.
std::vector<std::string> command_names();

}  // namespace corvantis::bridge
