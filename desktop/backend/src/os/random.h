#pragma once
// Bytes from the system's random source, for secrets.
#include <cstddef>

#include "base/result.h"

namespace corvantis::os {

// Fills `out` whole, or fails with the system's text.
Result<void> random_bytes(unsigned char* out, std::size_t size);

}  // namespace corvantis::os
