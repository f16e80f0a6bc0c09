#include "agent/line_editor.h"

namespace corvantis::agent {

Outcome read_file_lines(const std::string&, std::optional<std::uint64_t>, std::optional<std::uint64_t>) {
  return Outcome::unavailable("read_file_lines");
}
Outcome edit_file(const std::string&, const std::string&, const std::string&, std::optional<bool>) {
  return Outcome::unavailable("edit_file");
}

}  // namespace corvantis::agent
