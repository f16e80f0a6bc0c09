#pragma once
// Standard, padded Base64 (RFC 4648), strict: a text that is not exactly that decodes to nothing.
#include <optional>
#include <string>
#include <string_view>

namespace corvantis::shell {

std::string base64_encode(std::string_view bytes);
// `skipped` lists characters the decoder passes over (the line breaks of a key file, say); none by default.
std::optional<std::string> base64_decode(std::string_view text, const char* skipped = nullptr);

}  // namespace corvantis::shell
