#pragma once
// Inline scripts of a built page, so the content-security policy can allow exactly these by hash.
#include <string>
#include <string_view>
#include <vector>

namespace corvantis::assetgen {

// The text of every <script> element without a src attribute, as the browser hashes it: the raw text
// between the tags with line breaks normalised to "\n" (HTML parsing does that before scripts see it).
// Comments are skipped.
std::vector<std::string> inline_scripts(std::string_view html);

// Base64 of the SHA-256 of `text`, the form a 'sha256-...' source takes.
std::string script_hash(std::string_view text);

}  // namespace corvantis::assetgen
