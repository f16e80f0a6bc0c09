#include "agent/file_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "agent/fileops.h"
#include "agent/paths.h"
#include "base/text.h"
#include "os/opener.h"

namespace fs = std::filesystem;

namespace corvantis::agent {
namespace {

constexpr std::uint64_t kDefaultReadLimit = 512000;
constexpr std::uint64_t kWriteLimit = 512000;

struct Listed {
  std::string key;  // the lower-cased name that orders the listing
  Json entry;
};

// A textual check of the path cannot see a link inside the folder that leads out of it; the resolved
// target can. Components are compared whole, so "/data/files2" is not inside "/data/files".
CheckedPath resolve_within(const std::string& path, const std::optional<std::string>& within) {
  CheckedPath target = resolve_existing_path(path);
  if (!target.ok() || !within) return target;
  const CheckedPath root = resolve_existing_path(*within);
  if (!root.ok()) return root;
  if (!lies_within(root.path, target.path)) return {{}, "Path is outside " + display_path(root.path)};
  return target;
}

}  // namespace

Outcome list_dir(const std::string& path, const std::optional<std::string>& within) {
  const CheckedPath dir = resolve_within(path, within);
  if (!dir.ok()) return Outcome::fail(dir.error);
  struct stat st;
  if (os::stat_path(dir.path, st) != 0 || !S_ISDIR(st.st_mode))
    return Outcome::fail("Path is not a directory");

  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.path.c_str()), &::closedir);
  if (!listing) return Outcome::fail(os::error_text(errno));
  std::vector<Listed> entries;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(listing.get());
    if (!e) {
      if (errno != 0) return Outcome::fail(os::error_text(errno));
      break;
    }
    const std::string_view raw(e->d_name);
    if (raw == "." || raw == "..") continue;
    unsigned char type = e->d_type;
    std::uint64_t size = 0;
    // Linux listings carry the kind but not the size: one no-follow query per regular file (or per entry
    // of a file system that does not report kinds).
    if (type == DT_REG || type == DT_UNKNOWN) {
      struct stat es;
      if (::fstatat(::dirfd(listing.get()), e->d_name, &es, AT_SYMLINK_NOFOLLOW) == 0) {
        if (type == DT_UNKNOWN)
          type = S_ISDIR(es.st_mode)   ? DT_DIR
                 : S_ISLNK(es.st_mode) ? DT_LNK
                 : S_ISREG(es.st_mode) ? DT_REG
                                       : DT_UNKNOWN;
        if (type == DT_REG) size = static_cast<std::uint64_t>(es.st_size);
      }
    }
    std::string name = text::lossy_utf8(raw);
    std::string key = text::to_lower(name);
    Json entry = Json::object();
    entry["name"] = std::move(name);
    entry["is_dir"] = type == DT_DIR;
    entry["size_bytes"] = size;
    entries.push_back({std::move(key), std::move(entry)});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Listed& a, const Listed& b) { return a.key < b.key; });
  Json result = Json::array();
  for (auto& e : entries) result.push_back(std::move(e.entry));
  return Outcome::ok(std::move(result));
}

Outcome read_file(const std::string& path, std::optional<std::uint64_t> max_bytes,
                  const std::optional<std::string>& within) {
  const std::uint64_t limit = max_bytes.value_or(kDefaultReadLimit);
  const CheckedPath file = resolve_within(path, within);
  if (!file.ok()) return Outcome::fail(file.error);
  struct stat st;
  if (os::stat_path(file.path, st) != 0) return Outcome::fail(os::error_text(errno));
  if (!S_ISREG(st.st_mode)) return Outcome::fail("Path is not a file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  auto too_large = [limit](std::uint64_t n) {
    return Outcome::fail("File too large (" + std::to_string(n) + " bytes, max " + std::to_string(limit) +
                         ")");
  };
  if (size > limit) return too_large(size);
  fileops::ReadResult read = fileops::read_regular_file(file.path, limit);
  if (read.status == fileops::ReadStatus::TooLarge) return too_large(read.size);
  if (read.status == fileops::ReadStatus::NotRegular) return Outcome::fail("Path is not a file");
  if (read.status != fileops::ReadStatus::Ok) return Outcome::fail(read.error);
  if (!text::is_valid_utf8(read.bytes)) return Outcome::fail("stream did not contain valid UTF-8");
  return Outcome::ok(std::move(read.bytes));
}

Outcome write_checked_file(const std::string& path, const std::function<Result<std::string>()>& content,
                           std::uint64_t max_bytes, const std::optional<std::string>& workspace) {
  const std::string trimmed(text::trim(path));
  if (trimmed.empty()) return Outcome::fail("Empty path");
  struct stat st;
  if (stat_path(trimmed, st) == 0 && S_ISDIR(st.st_mode)) return Outcome::fail("Path is a directory");
  fs::path target(trimmed);
  // "a/b/" names b in a: its parent is a, not a/b.
  std::string_view named = trimmed;
  while (named.size() > 1 && named.back() == '/') named.remove_suffix(1);
  const fs::path parent = fs::path(named).parent_path();
  if (!parent.empty() && stat_path(parent, st) != 0)
    return Outcome::fail("Parent directory does not exist: " + display_path(parent));
  os::ReplaceOptions options;
  if (workspace) {
    const CheckedPath confined = confine_to_workspace(resolve_write_target(trimmed), *workspace);
    if (!confined.ok()) return Outcome::fail(confined.error);
    // The file checked is the file written: no link at its name, its folder still inside once open.
    target = confined.path;
    options.no_links = true;
    options.inside = resolve_existing_path(std::string(text::trim(*workspace))).path;
  }
  Result<std::string> bytes = content();
  if (!bytes) return fail(bytes.error());
  if (bytes->size() > max_bytes)
    return Outcome::fail("Content too large (" + std::to_string(bytes->size()) + " bytes, max " +
                         std::to_string(max_bytes) + ")");
  // A name with a trailing "/" can only be a folder, and this one is not.
  if (named.size() != trimmed.size()) return Outcome::fail(os::error_text(EISDIR));
  // The path reported is the file written, even when a link on the way was changed since.
  fs::path written;
  if (auto replaced = fileops::replace_file(target, *bytes, &written, nullptr, options); !replaced)
    return Outcome::fail(replaced.error().text, replaced.error().code);
  const CheckedPath canonical = canonical_path(written);
  Json result = Json::object();
  result["path"] = canonical.ok() ? display_path(canonical.path) : text::lossy_utf8(trimmed);
  result["bytes_written"] = static_cast<std::uint64_t>(bytes->size());
  return Outcome::ok(std::move(result));
}

Outcome write_file(const std::string& path, const std::string& content,
                   const std::optional<std::string>& workspace) {
  return write_checked_file(
      path, [&content]() -> Result<std::string> { return content; }, kWriteLimit, workspace);
}

Outcome resolve_path(const std::string& path) {
  const CheckedPath target = resolve_write_target(path);
  if (!target.ok()) return Outcome::fail(target.error);
  Json result = Json::object();
  result["path"] = display_path(target.path);
  return Outcome::ok(std::move(result));
}

Outcome open_path(shell::AppHandle&, const std::string& path, const std::optional<std::string>& app_name) {
  const CheckedPath target = resolve_existing_path(std::string(text::trim(path)));
  if (!target.ok()) return Outcome::fail(target.error);
  if (auto opened = os::current_opener()->open_path(target.path.string(), app_name); !opened)
    return Outcome::fail(opened.error().text);
  return Outcome::ok();
}

Outcome open_url(shell::AppHandle&, const std::string& url) {
  const std::string trimmed(text::trim(url));
  if (trimmed.rfind("https://", 0) != 0 && trimmed.rfind("http://", 0) != 0)
    return Outcome::fail("Only http:// or https:// URLs are allowed");
  if (auto opened = os::current_opener()->open_url(trimmed); !opened)
    return Outcome::fail(opened.error().text);
  return Outcome::ok();
}

}  // namespace corvantis::agent
