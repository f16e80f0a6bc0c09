#pragma once
// Answers one request of a page on the program's own origin from an asset table. Pure and thread-safe:
// the shell calls it from its scheme handler and sends what it returns.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/asset_table.h"

namespace corvantis {

struct AssetResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  std::vector<std::uint8_t> body;
};

// `request` is the URL's path with any query and fragment ("/assets/a.js?v=1#x"); a whole URL
// ("scheme://host/path") is accepted too. `requesting_origin` goes into Access-Control-Allow-Origin.
// `extra_frame_source`, when not empty, is added to the table's policy's frame-src.
AssetResponse serve_asset(const AssetTable& table, std::string_view request,
                          std::string_view requesting_origin, std::string_view extra_frame_source = {});

// The decoded path the lookup starts from: query and fragment dropped, one trailing "/" removed, percent
// escapes decoded (invalid UTF-8 becomes U+FFFD), "index.html" for an empty path, no leading "/".
std::string asset_request_path(std::string_view request);

// The whole Brotli stream decoded, or nothing when it is broken, truncated or followed by other bytes.
std::optional<std::vector<std::uint8_t>> decompress_asset(std::span<const std::uint8_t> data);
// The same for a stream whose decoded size is known; a stream of any other size counts as broken.
std::optional<std::vector<std::uint8_t>> decompress_asset(std::span<const std::uint8_t> data,
                                                          std::size_t decoded_size);

}  // namespace corvantis
