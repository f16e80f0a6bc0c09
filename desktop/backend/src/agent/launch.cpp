#include "agent/launch.h"

namespace corvantis::agent {

Outcome run_command(const std::string&, const std::optional<std::string>&, std::optional<std::uint64_t>) {
  return Outcome::unavailable("run_command");
}
Outcome launch_app(const std::string&, const std::optional<std::string>&) { return Outcome::unavailable("launch_app"); }

}  // namespace corvantis::agent
