#pragma once
// The per-turn undo store: copies of files taken before a turn changes them.
#include <string>

#include "bridge/outcome.h"
#include "shell/shell.h"

namespace corvantis::agent {

Outcome undo_snapshot(shell::AppHandle& app, const std::string& turn_id, const std::string& path);
Outcome undo_count(shell::AppHandle& app, const std::string& turn_id);
Outcome undo_turn(shell::AppHandle& app, const std::string& turn_id);

}  // namespace corvantis::agent
