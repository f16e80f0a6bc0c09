#include "agent/file_commands.h"

namespace corvantis::agent {

Outcome list_dir(const std::string&) { return Outcome::unavailable("list_dir"); }
Outcome read_file(const std::string&, std::optional<std::uint64_t>) { return Outcome::unavailable("read_file"); }
Outcome write_file(const std::string&, const std::string&) { return Outcome::unavailable("write_file"); }
Outcome open_path(shell::AppHandle&, const std::string&, const std::optional<std::string>&) {
  return Outcome::unavailable("open_path");
}
Outcome open_url(shell::AppHandle&, const std::string&) { return Outcome::unavailable("open_url"); }

}  // namespace corvantis::agent
