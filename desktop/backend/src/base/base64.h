#pragma once
// Standard, padded Base64 (RFC 4648), strict: a text that is not exactly that decodes to nothing, or, with
// base64_decode_checked, to a description of the first fault found.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvantis {

std::string base64_encode(std::string_view bytes);
// `skipped` lists characters the decoder passes over (the line breaks of a key file, say); none by default.
std::optional<std::string> base64_decode(std::string_view text, const char* skipped = nullptr);

// The same decoding; a failure names its kind, with the code "base64":
//  - "invalid symbol <n>, offset <i>": a byte outside the alphabet (any byte above 0x7F among them), or
//    a symbol after the padding;
//  - "invalid length": the symbols do not fill whole groups of four;
//  - "invalid last symbol <n>, offset <i>": the last symbol carries bits beyond the data;
//  - "invalid padding": more than two "=", or "=" that does not end the text.
// Offsets count bytes of `text`; symbols are given as byte values.
Result<std::string> base64_decode_checked(std::string_view text, const char* skipped = nullptr);

}  // namespace corvantis
