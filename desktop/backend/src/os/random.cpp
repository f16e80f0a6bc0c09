#include "os/random.h"

#include <sys/random.h>

#include <cerrno>

#include "os/error_text.h"

namespace corvantis::os {

Result<void> random_bytes(unsigned char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = getrandom(out + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return system_failure(n < 0 ? errno : EIO);
    got += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace corvantis::os
