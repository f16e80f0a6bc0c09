#pragma once
// An operating-system failure as the page and the logs see it: "<system message> (os error N)".
#include <string>
#include <system_error>

#include "base/result.h"

namespace corvantis::os {

// The code of an error that came from the system.
inline constexpr const char* kOsError = "os";

std::string error_text(int code);
// System and generic codes as above; any other category by its own message.
std::string error_text(const std::error_code& ec);
// A failure of a system call with this errno: its text, code kOsError.
inline Failure system_failure(int code) { return fail(error_text(code), kOsError); }

}  // namespace corvantis::os
