#include "inline_scripts.h"

#include <sodium.h>

#include <stdexcept>

namespace corvantis::assetgen {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ci(std::string_view s, std::size_t at, std::string_view prefix) {
  if (s.size() < at + prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(s[at + i]) != prefix[i]) return false;
  }
  return true;
}

std::size_t find_ci(std::string_view s, std::size_t from, std::string_view needle) {
  for (std::size_t i = from; i + needle.size() <= s.size(); ++i) {
    if (starts_with_ci(s, i, needle)) return i;
  }
  return std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string normalise_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

struct OpenTag {
  std::size_t end = std::string_view::npos;  // index just after ">"
  bool has_src = false;
};

// Reads the attributes of a start tag beginning at `pos` (just after the tag name); quoted values may
// contain ">".
OpenTag read_open_tag(std::string_view html, std::size_t pos) {
  OpenTag tag;
  std::size_t i = pos;
  while (i < html.size()) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) break;
    if (html[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    const std::size_t name_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
    std::string name;
    for (std::size_t k = name_start; k < i; ++k) name.push_back(lower(html[k]));
    if (name == "src") tag.has_src = true;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i];
        const auto close = html.find(quote, i + 1);
        i = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
      }
    }
  }
  return tag;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> scripts;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i).starts_with("<!--")) {
      const auto close = html.find("-->", i + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    if (!starts_with_ci(html, i, "<script") || i + 7 >= html.size() ||
        !(is_space(html[i + 7]) || html[i + 7] == '>' || html[i + 7] == '/')) {
      ++i;
      continue;
    }
    const OpenTag tag = read_open_tag(html, i + 7);
    if (tag.end == std::string_view::npos) break;
    const auto close = find_ci(html, tag.end, "</script");
    const std::size_t text_end = close == std::string_view::npos ? html.size() : close;
    if (!tag.has_src) scripts.push_back(normalise_newlines(html.substr(tag.end, text_end - tag.end)));
    i = text_end;
  }
  return scripts;
}

std::string script_hash(std::string_view text) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return b64;
}

}  // namespace corvantis::assetgen
