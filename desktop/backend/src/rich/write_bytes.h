#pragma once
#include <string>

#include "bridge/outcome.h"

namespace corvantis::rich {
// Writes downloaded bytes (Base64 from the page) to a file.
Outcome write_bytes(const std::string& path, const std::string& contents_base64);
}  // namespace corvantis::rich
