#include "agent/search.h"

namespace corvantis::agent {

Outcome find_files(const std::string&, const std::string&, std::optional<std::uint64_t>) {
  return Outcome::unavailable("find_files");
}
Outcome search_text(const std::string&, const std::string&, const std::optional<std::string>&, std::optional<bool>,
                    std::optional<std::uint64_t>) {
  return Outcome::unavailable("search_text");
}

}  // namespace corvantis::agent
