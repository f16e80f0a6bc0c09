#pragma once
// The system's calls read a path, argument, folder or environment value only up to its first NUL, so a
// text that holds one would stand for less than it says: such text is refused wherever it would reach the
// system.
#include <string_view>

namespace corvantis::os {

inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace corvantis::os
