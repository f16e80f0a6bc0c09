#include "agent/line_editor.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "agent/fileops.h"
#include "agent/paths.h"
#include "base/text.h"

namespace corvantis::agent {
namespace {

constexpr std::uint64_t kReadLimit = 20971520;
constexpr std::uint64_t kEditLimit = 5242880;
constexpr std::size_t kTextBudget = 200000;
constexpr std::size_t kEditBinaryProbe = 4096;

// Non-overlapping occurrences, left to right.
std::size_t count_occurrences(std::string_view hay, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string_view::npos;
       at = hay.find(needle, at + needle.size()))
    ++n;
  return n;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = s.find(from); at != std::string_view::npos; at = s.find(from, start)) {
    out.append(s.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  out.append(s.substr(start));
  return out;
}

std::string replace_first(std::string_view s, std::string_view from, std::string_view to) {
  const std::size_t at = s.find(from);
  std::string out(s.substr(0, at));
  out.append(to).append(s.substr(at + from.size()));
  return out;
}

}  // namespace

Outcome read_file_lines(const std::string& path, std::optional<std::uint64_t> offset,
                        std::optional<std::uint64_t> limit) {
  const CheckedPath file = validate_path(path);
  if (!file.ok()) return Outcome::fail(file.error);
  struct stat st;
  if (os::stat_path(file.path, st) != 0) return Outcome::fail(os::error_text(errno));
  if (!S_ISREG(st.st_mode)) return Outcome::fail("Path is not a file");
  auto too_large = [](std::uint64_t size) {
    return Outcome::fail("File too large to read (" + std::to_string(size) +
                         " bytes, max 20971520). Use search_text to find the part you need.");
  };
  if (static_cast<std::uint64_t>(st.st_size) > kReadLimit)
    return too_large(static_cast<std::uint64_t>(st.st_size));
  fileops::ReadResult read = fileops::read_regular_file(file.path, kReadLimit);
  if (read.status == fileops::ReadStatus::TooLarge) return too_large(read.size);
  if (read.status == fileops::ReadStatus::NotRegular) return Outcome::fail("Path is not a file");
  if (read.status != fileops::ReadStatus::Ok) return Outcome::fail(read.error);
  if (std::memchr(read.bytes.data(), 0, std::min(read.bytes.size(), kEditBinaryProbe)))
    return Outcome::fail("This is a binary file, not text.");

  const std::string content = text::lossy_utf8(read.bytes);
  const std::vector<std::string_view> lines = text::split_lines(content);
  const std::uint64_t total = lines.size();
  std::uint64_t first = offset.value_or(1);
  if (first == 0) first = 1;
  if (first > std::max<std::uint64_t>(total, 1))
    return Outcome::fail("offset " + std::to_string(first) + " is past the end of the file (" +
                         std::to_string(total) + " lines)");
  std::uint64_t count = limit.value_or(400);
  count = count == 0 ? 1 : std::min<std::uint64_t>(count, 2000);

  std::string out;
  std::uint64_t last = 0;
  for (std::uint64_t n = first; n <= total && n < first + count; ++n) {
    const std::string_view line = lines[n - 1];
    if (n != first && out.size() + line.size() + 1 > kTextBudget) break;
    out.append(line).push_back('\n');
    last = n;
  }
  Json result = Json::object();
  result["path"] = display_path(file.path);
  result["text"] = std::move(out);
  result["start_line"] = total > 0 ? first : 0;
  result["end_line"] = last;
  result["total_lines"] = total;
  result["truncated"] = last < total;
  return Outcome::ok(std::move(result));
}

Outcome edit_file(const std::string& path, const std::string& old_text, const std::string& new_text,
                  std::optional<bool> replace_all_flag, const std::optional<std::string>& workspace) {
  const CheckedPath file =
      workspace ? confine_to_workspace(validate_path(path), *workspace) : validate_path(path);
  if (!file.ok()) return Outcome::fail(file.error);
  os::ReplaceOptions options;
  if (workspace) {
    // The file checked is the file written: no link at its name, its folder still inside once open.
    options.no_links = true;
    options.inside = resolve_existing_path(std::string(text::trim(*workspace))).path;
  }
  struct stat st;
  if (os::stat_path(file.path, st) != 0) return Outcome::fail(os::error_text(errno));
  if (!S_ISREG(st.st_mode)) return Outcome::fail("Path is not a file");
  if (old_text.empty()) return Outcome::fail("old_text is empty. To create a file use write_local_file.");
  if (old_text == new_text) return Outcome::fail("old_text and new_text are identical: nothing to change.");
  auto too_large = [](std::uint64_t size) {
    return Outcome::fail("File too large to edit (" + std::to_string(size) + " bytes, max 5242880)");
  };
  if (static_cast<std::uint64_t>(st.st_size) > kEditLimit)
    return too_large(static_cast<std::uint64_t>(st.st_size));
  fileops::ReadResult read = fileops::read_regular_file(file.path, kEditLimit);
  if (read.status == fileops::ReadStatus::TooLarge) return too_large(read.size);
  if (read.status == fileops::ReadStatus::NotRegular) return Outcome::fail("Path is not a file");
  if (read.status != fileops::ReadStatus::Ok) return Outcome::fail("Cannot read as text: " + read.error);
  if (!text::is_valid_utf8(read.bytes))
    return Outcome::fail("Cannot read as text: stream did not contain valid UTF-8");
  const std::string& content = read.bytes;

  std::string from = old_text, to = new_text;
  std::size_t n = count_occurrences(content, from);
  // The assistant writes "\n"; a file with Windows line ends keeps them.
  if (n == 0 && content.find("\r\n") != std::string::npos && old_text.find('\r') == std::string::npos) {
    std::string crlf_from = replace_all(old_text, "\n", "\r\n");
    const std::size_t crlf_n = count_occurrences(content, crlf_from);
    if (crlf_n > 0) {
      n = crlf_n;
      from = std::move(crlf_from);
      to = replace_all(replace_all(new_text, "\r\n", "\n"), "\n", "\r\n");
    }
  }
  if (n == 0)
    return Outcome::fail(
        "old_text was not found in the file. Read the file again and copy the text exactly, including spaces "
        "and line "
        "breaks.");
  const bool all = replace_all_flag.value_or(false);
  if (n >= 2 && !all)
    return Outcome::fail(
        "old_text appears " + std::to_string(n) +
        " times. Include more surrounding lines so it is unique, or set replace_all to true.");
  const std::string updated = all ? replace_all(content, from, to) : replace_first(content, from, to);
  // Another writer's change since the read would be lost under the new content: it is refused instead.
  if (auto replaced = fileops::replace_file(file.path, updated, nullptr, &read, options); !replaced)
    return fail(replaced.error());

  Json result = Json::object();
  result["path"] = display_path(file.path);
  result["replacements"] = static_cast<std::uint64_t>(all ? n : 1);
  result["bytes_written"] = static_cast<std::uint64_t>(updated.size());
  return Outcome::ok(std::move(result));
}

}  // namespace corvantis::agent
