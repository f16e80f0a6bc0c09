#include "rich/write_bytes.h"

#include "agent/file_commands.h"
#include "base/base64.h"

namespace corvantis::rich {
namespace {

// About 27 MB of Base64 through the bridge, decoded in memory.
constexpr std::uint64_t kMaxBytes = 20'000'000;

}  // namespace

// The Base64 text is decoded as given: blanks around it are a fault of the text, not trimmed away.
Outcome write_bytes(const std::string& path, const std::string& contents_base64) {
  return agent::write_checked_file(
      path,
      [&contents_base64]() -> Result<std::string> {
        Result<std::string> bytes = base64_decode_checked(contents_base64);
        if (!bytes) return fail("Invalid base64: " + bytes.error().text);
        return bytes;
      },
      kMaxBytes);
}

}  // namespace corvantis::rich
