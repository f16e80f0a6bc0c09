#pragma once
// The content-security policy sent with every asset: only the program's own origin runs scripts (plus the
// inline scripts of the built pages, by hash), no plug-ins, no framing, and network access only to the
// loopback hosts and the assistant service.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis {

// `script_hashes` are base64 SHA-256 digests of inline scripts. `service_base_url` is reduced to its
// origin (scheme://host[:port]); nothing is added for an empty one.
std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::string_view service_base_url);

// Where the pages' frames may load from (frame-src): the design previews of answers, plus the source a
// development build names for its tests (the build setting CORVANTIS_TEST_FRAME_SOURCE; empty otherwise).
std::vector<std::string> preview_frame_sources();

// scheme://host[:port] of an http(s) URL, or nothing when the text is not one (or would break the header).
std::optional<std::string> url_origin(std::string_view url);

}  // namespace corvantis
