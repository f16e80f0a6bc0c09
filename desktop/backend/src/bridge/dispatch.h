#pragma once
#include <memory>

#include "shell/shell.h"

namespace corvantis::bridge {

// The handler of every named command a page calls (after the shell's access check has passed).
void dispatch_command(shell::AppHandle& app, shell::Invocation inv, std::shared_ptr<shell::Responder> reply);

// The program's own command names, in the order of their permission sets.
const std::vector<std::string>& command_names();

}  // namespace corvantis::bridge
