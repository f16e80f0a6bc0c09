#include "agent/undo_store.h"

namespace corvantis::agent {

Outcome undo_snapshot(shell::AppHandle&, const std::string&, const std::string&) {
  return Outcome::unavailable("undo_snapshot");
}
Outcome undo_count(shell::AppHandle&, const std::string&) { return Outcome::unavailable("undo_count"); }
Outcome undo_turn(shell::AppHandle&, const std::string&) { return Outcome::unavailable("undo_turn"); }

}  // namespace corvantis::agent
