#include "account/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "agent/fileops.h"
#include "agent/paths.h"
#include "base/text.h"
#include "config/app_config.h"
#include "os/error_text.h"
#include "os/known_folders.h"
#include "os/private_dir.h"
#include "os/replace_file.h"
#include "base/base64.h"

namespace fs = std::filesystem;

namespace corvantis::account {
namespace {

constexpr std::string_view kSessionKeyPrefix = "CognitoIdentityServiceProvider.";
constexpr std::size_t kMaxKeyBytes = 512;
constexpr std::size_t kMaxValueBytes = 32768;
constexpr std::size_t kMaxFileBytes = 262144;

constexpr std::uint64_t kMaxReportBytes = 20 * 1024 * 1024;
constexpr std::size_t kMaxStemChars = 80;
constexpr int kMaxReportNumber = 99;

// The tokens are as good as a password: the file and its temporary file are the user's alone, and a link
// put in the file's place is refused, not followed.
const agent::fileops::ReplaceOptions kPrivateFile{
    .mode = 0600, .no_links = true, .write_in_place_if_rename_fails = true};

Outcome os_failure(int err) { return Outcome::fail(os::error_text(err), os::kOsError); }

}  // namespace

Result<fs::path> auth_session_path() {
  const fs::path dir = config::app_data_dir();
  if (dir.empty()) return fail("the application data folder is not known");
  if (Result<void> made = os::make_private_dir(dir); !made) return fail(made.error());
  return dir / "auth-session.json";
}

AuthEntries sanitize_auth_entries(const AuthEntries& entries) {
  AuthEntries kept;
  for (const auto& [key, value] : entries) {
    const bool key_ok = key.rfind(kSessionKeyPrefix, 0) == 0 && key.size() <= kMaxKeyBytes &&
                        key.find_first_of(std::string_view("\0/\\", 3)) == std::string::npos;
    if (key_ok && value.size() <= kMaxValueBytes) kept.emplace(key, value);
  }
  return kept;
}

Outcome read_auth_session(shell::AppHandle&) {
  Result<fs::path> path = auth_session_path();
  if (!path) return fail(path.error());
  // A link is no session file: the write refuses to go through one, so the read does not either.
  struct stat st;
  if (::lstat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Outcome::ok(Json::object());
  agent::fileops::ReadResult read = agent::fileops::read_regular_file(*path, kMaxFileBytes, false);
  if (read.status == agent::fileops::ReadStatus::TooLarge)
    return Outcome::fail("auth session file is too large");
  if (read.status == agent::fileops::ReadStatus::NotRegular) return Outcome::ok(Json::object());
  if (read.status != agent::fileops::ReadStatus::Ok) return Outcome::fail(read.error, os::kOsError);

  auto invalid = [](const std::string& why) { return Outcome::fail("invalid auth session file: " + why); };
  // The parser's own messages quote what it last read, and this file holds tokens: only where it broke.
  Json doc;
  try {
    doc = Json::parse(read.bytes);
  } catch (const Json::parse_error& e) {
    return invalid("not JSON (at byte " + std::to_string(e.byte) + ")");
  } catch (const Json::exception&) {
    return invalid("not JSON");
  }
  if (!doc.is_object()) return invalid("expected an object");
  if (!doc.contains("v")) return invalid("missing field \"v\"");
  if (!doc.contains("entries")) return invalid("missing field \"entries\"");
  const Json& v = doc["v"];
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 255)
    return invalid("\"v\" is not an integer from 0 to 255");
  const Json& entries = doc["entries"];
  if (!entries.is_object()) return invalid("\"entries\" is not an object");
  AuthEntries saved;
  for (const auto& [key, value] : entries.items()) {
    if (!value.is_string()) return invalid("the value of an entry is not a string");
    saved[key] = value.get<std::string>();
  }
  // A format this build does not know is left for the build that wrote it.
  if (v.get<std::uint64_t>() != 1) return Outcome::ok(Json::object());
  Json result = Json::object();
  for (auto& [key, value] : sanitize_auth_entries(saved)) result[key] = std::move(value);
  return Outcome::ok(std::move(result));
}

Outcome write_auth_session(shell::AppHandle& app, const AuthEntries& given) {
  const AuthEntries entries = sanitize_auth_entries(given);
  Result<fs::path> path = auth_session_path();
  if (!path) return fail(path.error());
  if (entries.empty()) return clear_auth_session(app);
  Json members = Json::object();
  for (const auto& [key, value] : entries) members[key] = value;
  const std::string doc =
      "{\"v\":1,\"entries\":" + members.dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
  if (doc.size() > kMaxFileBytes) return Outcome::fail("auth session is too large");
  if (auto replaced = agent::fileops::replace_file(*path, doc, nullptr, nullptr, kPrivateFile); !replaced)
    return Outcome::fail(replaced.error().text, os::kOsError);
  return Outcome::ok();
}

Outcome clear_auth_session(shell::AppHandle&) {
  Result<fs::path> path = auth_session_path();
  if (!path) return fail(path.error());
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) return os_failure(errno);
  return Outcome::ok();
}

namespace {

bool is_report_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string encode_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

std::string_view trim_dots_and_blanks(std::string_view s, bool front = true) {
  while (front && !s.empty() && (s.front() == '.' || s.front() == ' ')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.remove_suffix(1);
  return s;
}

bool is_reserved_stem(std::string_view stem) {
  const std::string upper = [&] {
    std::string u(stem);
    for (char& c : u)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
  }();
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

// The stem as a file name any system accepts: one line, no reserved name, never empty.
std::string clean_report_stem(std::string_view raw) {
  const std::string sanitized = sanitize_report_file_name(raw);
  std::string joined;
  std::string piece;
  for (char32_t c : text::decode_utf8(sanitized)) {
    if (text::is_unicode_space(c)) {
      if (!piece.empty()) joined += (joined.empty() ? "" : " ") + piece;
      piece.clear();
    } else {
      piece += encode_utf8(c);
    }
  }
  if (!piece.empty()) joined += (joined.empty() ? "" : " ") + piece;
  std::string stem(trim_dots_and_blanks(joined));
  stem = std::string(trim_dots_and_blanks(text::utf8_prefix_chars(stem, kMaxStemChars), false));
  if (stem.empty()) stem = "Report";
  if (is_reserved_stem(stem)) stem = "_" + stem;
  return stem;
}

std::string report_name(const std::string& stem, const std::string& ext, int n) {
  return n == 1 ? stem + "." + ext : stem + " (" + std::to_string(n) + ")." + ext;
}

}  // namespace

std::string sanitize_report_file_name(std::string_view stem) {
  std::string out;
  for (char32_t c : text::decode_utf8(stem)) {
    const bool replaced =
        is_report_control(c) ||
        (c < 0x80 && std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos);
    out += replaced ? std::string(" ") : encode_utf8(c);
  }
  return out;
}

Result<fs::path> reports_dir() {
  fs::path base;
  if (auto documents = os::xdg_user_dir("DOCUMENTS")) base = *documents;
  if (base.empty()) base = os::home_dir();
  if (base.empty()) return fail("Cannot resolve the documents folder");
  const std::string product(text::trim(config::kProductName));
  return base / (product.empty() ? std::string("Corvantis") : product);
}

Outcome save_local_report(shell::AppHandle&, const std::string& file_name,
                          const std::string& contents_base64) {
  const std::string_view name = text::is_valid_utf8(file_name) ? text::trim(file_name) : file_name;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return Outcome::fail("Missing extension");
  const std::string ext = text::ascii_lower(name.substr(dot + 1));
  if (ext != "md" && ext != "docx") return Outcome::fail("Unsupported extension");
  const std::string stem = clean_report_stem(text::lossy_utf8(name.substr(0, dot)));

  const std::string_view encoded =
      text::is_valid_utf8(contents_base64) ? text::trim(contents_base64) : std::string_view(contents_base64);
  Result<std::string> bytes = base64_decode_checked(encoded);
  if (!bytes) return Outcome::fail("Invalid base64: " + bytes.error().text);
  if (bytes->empty() || bytes->size() > kMaxReportBytes) return Outcome::fail("Report size out of range");

  Result<fs::path> folder = reports_dir();
  if (!folder) return fail(folder.error());
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return Outcome::fail(os::error_text(ec), os::kOsError);
  std::vector<std::string> names;
  for (int n = 1; n <= kMaxReportNumber; ++n) names.push_back(report_name(stem, ext, n));
  // The bytes reach a report's name only whole, and never over something that is there already.
  Result<std::size_t> written = os::write_under_free_name(*folder, names, *bytes);
  if (!written && written.error().code == os::kAllNamesTakenCode)
    return Outcome::fail("Too many reports with this name");
  if (!written) return fail(written.error());
  return Outcome::ok(Json(agent::display_path(*folder / names[*written])));
}

}  // namespace corvantis::account
