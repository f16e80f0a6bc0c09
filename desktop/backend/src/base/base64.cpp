#include "base/base64.h"

#include <sodium.h>

#include <array>
#include <cstdint>

namespace corvantis {
namespace {

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_values() {
  std::array<std::uint8_t, 256> v{};
  for (auto& x : v) x = kNotInAlphabet;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i) v[static_cast<unsigned char>(alphabet[i])] = i;
  return v;
}
constexpr std::array<std::uint8_t, 256> kValues = make_values();

Failure fault(std::string text) { return fail(std::move(text), "base64"); }

Failure symbol_fault(const char* kind, unsigned char symbol, std::size_t offset) {
  return fault(std::string(kind) + " " + std::to_string(symbol) + ", offset " + std::to_string(offset));
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

Result<std::string> base64_decode_checked(std::string_view text, const char* skipped) {
  const std::string_view ignored = skipped ? std::string_view(skipped) : std::string_view();
  auto is_skipped = [&](unsigned char c) {
    return c != 0 && ignored.find(static_cast<char>(c)) != std::string_view::npos;
  };
  // First pass: every byte is a symbol, padding or skipped, and padding only ends the text.
  std::size_t symbols = 0, padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_skipped(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (kValues[c] == kNotInAlphabet || padding > 0) return symbol_fault("invalid symbol", c, i);
    ++symbols;
  }
  if ((symbols + padding) % 4 != 0) return fault("invalid length");
  if (padding > 2 || (padding > 0 && symbols % 4 + padding != 4)) return fault("invalid padding");

  std::string out;
  out.reserve(symbols / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int held = 0;  // symbols in acc
  std::size_t last_offset = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '=' || is_skipped(c)) continue;
    acc = (acc << 6) | kValues[c];
    last_offset = i;
    if (++held == 4) {
      out.push_back(static_cast<char>(acc >> 16));
      out.push_back(static_cast<char>(acc >> 8));
      out.push_back(static_cast<char>(acc));
      acc = 0;
      held = 0;
    }
  }
  // A last group of 2 or 3 symbols: 12 or 18 bits, of which 8 or 16 are data and the rest must be zero.
  if (held > 0) {
    const int spare = held == 2 ? 4 : 2;
    if ((acc & ((1u << spare) - 1)) != 0)
      return symbol_fault("invalid last symbol", static_cast<unsigned char>(text[last_offset]), last_offset);
    acc >>= spare;
    if (held == 3) out.push_back(static_cast<char>(acc >> 8));
    out.push_back(static_cast<char>(acc));
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text, const char* skipped) {
  Result<std::string> decoded = base64_decode_checked(text, skipped);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

}  // namespace corvantis
