#pragma once
#include "bridge/command_table.h"

namespace corvantis::unreal {

// Adds this subsystem's commands to the program's command table.
void add_commands(bridge::CommandTable& table);

}  // namespace corvantis::unreal
