#pragma once
// An operating-system failure as the page and the logs see it: "<system message> (os error N)".
#include <string>
#include <system_error>

namespace corvantis::os {

// The code of an error that came from the system.
inline constexpr const char* kOsError = "os";

std::string error_text(int code);
// System and generic codes as above; any other category by its own message.
std::string error_text(const std::error_code& ec);

}  // namespace corvantis::os
