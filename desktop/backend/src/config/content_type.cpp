#include "config/content_type.h"

#include <array>
#include <cstring>

namespace corvantis {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool at(Bytes d, std::size_t offset, std::string_view magic) {
  return d.size() >= offset + magic.size() && std::memcmp(d.data() + offset, magic.data(), magic.size()) == 0;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::uint32_t le32(Bytes d, std::size_t off) {
  return d[off] | (d[off + 1] << 8) | (d[off + 2] << 16) | (static_cast<std::uint32_t>(d[off + 3]) << 24);
}
std::uint32_t be32(Bytes d, std::size_t off) {
  return (static_cast<std::uint32_t>(d[off]) << 24) | (d[off + 1] << 16) | (d[off + 2] << 8) | d[off + 3];
}

// ISO base media files: an "ftyp" box whose major brand (or, failing that, a compatible brand) says what
// the file is. Only the brands below are claimed; anything else falls through to the extension.
std::optional<std::string_view> iso_media(Bytes d) {
  if (d.size() < 12 || !at(d, 4, "ftyp")) return std::nullopt;
  const std::size_t box = be32(d, 0);
  if (box < 16 || box % 4 != 0) return std::nullopt;
  struct Brand {
    std::string_view brand, type;
  };
  static constexpr std::array<Brand, 17> kBrands{{
      {"avif", "image/avif"},
      {"avis", "image/avif"},
      {"heic", "image/heic"},
      {"heix", "image/heic"},
      {"mif1", "image/heif"},
      {"M4A ", "audio/mp4"},
      {"M4V ", "video/mp4"},
      {"qt  ", "video/quicktime"},
      {"3gp4", "video/3gpp"},
      {"3gp5", "video/3gpp"},
      {"isom", "video/mp4"},
      {"iso2", "video/mp4"},
      {"mp41", "video/mp4"},
      {"mp42", "video/mp4"},
      {"avc1", "video/mp4"},
      {"dash", "video/mp4"},
      {"iso5", "video/mp4"},
  }};
  const std::size_t end = std::min<std::size_t>(box, d.size());
  auto brand_at = [&](std::size_t off) -> std::optional<std::string_view> {
    for (const auto& b : kBrands) {
      if (at(d, off, b.brand)) return b.type;
    }
    return std::nullopt;
  };
  if (auto t = brand_at(8)) return t;
  for (std::size_t off = 16; off + 4 <= end; off += 4) {
    if (auto t = brand_at(off)) return t;
  }
  return std::nullopt;
}

bool is_space(std::uint8_t c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

// HTML by its first tag, as browsers sniff it: one of these openers (any case) ending in a space or ">".
bool is_html(Bytes d) {
  std::size_t i = 0;
  while (i < d.size() && is_space(d[i])) ++i;
  static constexpr std::array<std::string_view, 17> kOpeners{
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  for (auto opener : kOpeners) {
    if (d.size() < i + opener.size() + 1) continue;
    std::string_view head(reinterpret_cast<const char*>(d.data() + i), opener.size());
    if (!iequals(head, opener)) continue;
    const std::uint8_t end = d[i + opener.size()];
    if (end == ' ' || end == '>') return true;
  }
  return false;
}

// "#!" counts as a shell script only when the interpreter is a shell: a Node script with a "#!" line
// must still be served as JavaScript, or the page refuses to run it as a module.
bool is_shell_script(Bytes d) {
  if (!at(d, 0, "#!")) return false;
  std::size_t end = 2;
  while (end < d.size() && end < 128 && d[end] != '\n') ++end;
  std::string_view line(reinterpret_cast<const char*>(d.data() + 2), end - 2);
  // The interpreter is the first word, or the first word after "env" and its options.
  auto next_word = [&line]() {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    const auto stop = line.find_first_of(" \t\r");
    const std::string_view word = line.substr(0, stop);
    line.remove_prefix(word.size());
    return word;
  };
  auto base = [](std::string_view path) { return path.substr(path.rfind('/') + 1); };
  std::string_view program = base(next_word());
  if (program == "env") {
    do program = next_word();
    while (program.starts_with('-'));
    program = base(program);
  }
  for (std::string_view shell : {"sh", "bash", "zsh", "dash", "ksh"}) {
    if (program == shell) return true;
  }
  return false;
}

bool is_bmp(Bytes d) { return at(d, 0, "BM") && d.size() >= 26 && le32(d, 6) == 0 && le32(d, 14) >= 12; }

bool is_pe(Bytes d) {
  if (!at(d, 0, "MZ") || d.size() < 64) return false;
  const std::size_t pe = le32(d, 0x3c);
  return pe + 4 <= d.size() && at(d, pe, std::string_view("PE\0\0", 4));
}

struct Magic {
  std::size_t offset;
  std::string_view bytes;
  std::string_view type;
};

using namespace std::string_view_literals;

constexpr std::array<Magic, 37> kMagic{{
    {0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    {0, "\x89PNG\r\n\x1A\n"sv, "image/png"},
    {0, "GIF87a"sv, "image/gif"},
    {0, "GIF89a"sv, "image/gif"},
    {0, "II*\0"sv, "image/tiff"},
    {0, "MM\0*"sv, "image/tiff"},
    {0, "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    {0, "8BPS"sv, "image/vnd.adobe.photoshop"},
    {0, "\xFF\x0A"sv, "image/jxl"},
    {0, "wOFF"sv, "application/font-woff"},
    {0, "wOF2"sv, "application/font-woff"},
    {0, "\0\1\0\0\0"sv, "application/font-sfnt"},
    {0, "OTTO"sv, "application/font-sfnt"},
    {0, "ttcf"sv, "font/collection"},
    {0, "OggS"sv, "audio/ogg"},
    {0, "fLaC"sv, "audio/flac"},
    {0, "ID3"sv, "audio/mpeg"},
    {0, "MThd"sv, "audio/midi"},
    {0, "%PDF-"sv, "application/pdf"},
    {0, "%!PS-Adobe-"sv, "application/postscript"},
    {0, "{\\rtf"sv, "application/rtf"},
    {0, "PK\3\4"sv, "application/zip"},
    {0, "PK\5\6"sv, "application/zip"},
    {0, "\x1F\x8B\x08"sv, "application/gzip"},
    {0,
     "\xFD"
     "7zXZ\0"sv,
     "application/x-xz"},
    {0, "7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"},
    {0, "Rar!\x1A\x07"sv, "application/vnd.rar"},
    {0, "\x28\xB5\x2F\xFD"sv, "application/zstd"},
    {257, "ustar"sv, "application/x-tar"},
    {0,
     "\x7F"
     "ELF"sv,
     "application/x-executable"},
    {0, "\xCF\xFA\xED\xFE"sv, "application/x-mach-binary"},
    {0, "\xCE\xFA\xED\xFE"sv, "application/x-mach-binary"},
    {0, "\0asm"sv, "application/wasm"},
    {0, "SQLite format 3\0"sv, "application/vnd.sqlite3"},
    {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/x-ole-storage"},
    {0, "<?xml"sv, "text/xml"},
    {0, "\x1A\x45\xDF\xA3"sv, "video/x-matroska"},
}};

}  // namespace

std::optional<std::string_view> sniff_content_type(Bytes d) noexcept {
  // Byte-order marks say "text", nothing more: the extension decides.
  if (at(d, 0, "\xEF\xBB\xBF") || at(d, 0, "\xFE\xFF") || at(d, 0, "\xFF\xFE")) return std::nullopt;
  if (at(d, 0, "RIFF") && d.size() >= 12) {
    if (at(d, 8, "WEBP")) return "image/webp";
    if (at(d, 8, "WAVE")) return "audio/wav";
    if (at(d, 8, "AVI ")) return "video/x-msvideo";
    return std::nullopt;
  }
  if (at(d, 0, "\x1A\x45\xDF\xA3") && d.size() >= 64) {
    std::string_view head(reinterpret_cast<const char*>(d.data()), 64);
    if (head.find("webm") != std::string_view::npos) return "video/webm";
  }
  // "BZh", the block size digit and the block magic: plain text that starts "BZh" stays text.
  if (at(d, 0, "BZh") && d.size() >= 10 && d[3] >= '1' && d[3] <= '9' &&
      at(d, 4, "\x31\x41\x59\x26\x53\x59")) {
    return "application/x-bzip2";
  }
  if (auto t = iso_media(d)) return t;
  // MPEG audio frames without a tag: 11 sync bits, a valid version, layer and bitrate.
  if (d.size() >= 4 && d[0] == 0xFF && (d[1] & 0xE0) == 0xE0 && (d[1] & 0x18) != 0x08 && (d[1] & 0x06) != 0 &&
      (d[2] & 0xF0) != 0xF0) {
    return "audio/mpeg";
  }
  for (const auto& m : kMagic) {
    if (at(d, m.offset, m.bytes)) return m.type;
  }
  if (is_bmp(d)) return "image/bmp";
  if (is_pe(d)) return "application/vnd.microsoft.portable-executable";
  if (is_html(d)) return "text/html";
  if (is_shell_script(d)) return "text/x-shellscript";
  return std::nullopt;
}

std::string_view content_type_for_extension(std::string_view path) noexcept {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const std::string_view ext = path.substr(dot + 1);
  struct Row {
    std::string_view ext, type;
  };
  static constexpr std::array<Row, 16> kRows{{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  }};
  for (const auto& r : kRows) {
    if (iequals(ext, r.ext)) return r.type;
  }
  return "text/html";
}

std::string_view asset_content_type(std::string_view requested_path, Bytes data) noexcept {
  const bool svg =
      requested_path.size() >= 4 && iequals(requested_path.substr(requested_path.size() - 4), ".svg");
  if (!svg) {
    if (auto t = sniff_content_type(data)) return *t;
  }
  return content_type_for_extension(requested_path);
}

}  // namespace corvantis
