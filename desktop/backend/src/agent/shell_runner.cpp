#include "agent/shell_runner.h"

namespace corvantis::agent {

Outcome shell_run(const std::string&, const std::optional<std::string>&, std::optional<std::uint64_t>) {
  return Outcome::unavailable("shell_run");
}
Outcome shell_start(const std::string&, const std::optional<std::string>&) { return Outcome::unavailable("shell_start"); }
Outcome shell_output(const std::string&) { return Outcome::unavailable("shell_output"); }
Outcome shell_stop(const std::string&) { return Outcome::unavailable("shell_stop"); }

}  // namespace corvantis::agent
