#pragma once
// Content-Type of an answered asset: the bytes' signature first, then the requested path's extension.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvantis {

// The registered type of a known file signature, or nothing when no signature matches or the signature
// only says "plain text" (a byte-order mark).
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> data) noexcept;

// The type for the last "."-separated part of `path`; "text/html" for anything not in the table.
std::string_view content_type_for_extension(std::string_view path) noexcept;

// Signature first, except for ".svg" paths, which are always "image/svg+xml"; then the extension.
std::string_view asset_content_type(std::string_view requested_path,
                                    std::span<const std::uint8_t> data) noexcept;

}  // namespace corvantis
