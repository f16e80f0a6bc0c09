#include "rich/write_bytes.h"

namespace corvantis::rich {
Outcome write_bytes(const std::string&, const std::string&) { return unavailable("write_bytes"); }
}  // namespace corvantis::rich
