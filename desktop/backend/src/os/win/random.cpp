// Windows form: the system's preferred generator through the cryptography primitives.
#include "os/random.h"

#include <windows.h>
// (needs the base header first)
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>

#include "os/error_text.h"

namespace corvantis::os {

Result<void> random_bytes(unsigned char* out, std::size_t size) {
  while (size > 0) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 20));
    NTSTATUS status = BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      char text[64];
      std::snprintf(text, sizeof text, "the system's random source failed (status 0x%08lX)",
                    static_cast<unsigned long>(status));
      return fail(text, kOsError);
    }
    out += chunk;
    size -= chunk;
  }
  return {};
}

}  // namespace corvantis::os
