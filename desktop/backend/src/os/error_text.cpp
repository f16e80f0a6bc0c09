#include "os/error_text.h"

#include <cstring>

namespace corvantis::os {

std::string error_text(int code) {
  char buf[256];
  // The GNU strerror_r returns the message, which may or may not live in buf.
  const char* message = strerror_r(code, buf, sizeof buf);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return error_text(ec.value());
  return ec.message();
}

}  // namespace corvantis::os
