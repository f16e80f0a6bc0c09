#pragma once
// The program's texts are UTF-8; Windows calls take UTF-16. Paths and values that come back from the
// system may hold unpaired surrogates, which UTF-8 cannot carry.
#include <optional>
#include <string>
#include <string_view>

namespace corvantis::os::win {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);
// Nothing when the text holds an unpaired surrogate.
std::optional<std::string> to_utf8_strict(std::wstring_view text);

// An environment variable as the system keeps it (UTF-16), in UTF-8; nothing when it is unset or is not
// valid Unicode.
std::optional<std::string> environment_value(std::string_view name);

}  // namespace corvantis::os::win
