#include "agent/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <optional>

#include "base/text.h"
#include "os/replace_file.h"
#include "os/system_text.h"

namespace corvantis::agent {

CheckedPath canonical_path(const std::filesystem::path& path) {
  if (os::holds_nul(path.native())) return {{}, os::error_text(EINVAL)};
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return {{}, os::error_text(errno)};
  return {std::filesystem::path(resolved.get()), {}};
}

CheckedPath resolve_existing_path(const std::string& text) {
  struct stat st;
  if (text.empty() || stat_path(text, st) != 0) return {{}, "Path does not exist: " + text};
  CheckedPath canonical = canonical_path(text);
  if (!canonical.ok()) canonical.error = "Cannot access path: " + canonical.error;
  return canonical;
}

CheckedPath validate_path(const std::string& given) {
  const std::filesystem::path path(std::string(text::trim(text::lossy_utf8(given))));
  if (!path.is_absolute()) return {{}, "Path must be absolute: " + given};
  struct stat st;
  if (stat_path(path, st) != 0) return {{}, "Path does not exist: " + given};
  CheckedPath canonical = canonical_path(path);
  if (!canonical.ok()) canonical.error = "Cannot access path: " + canonical.error;
  return canonical;
}

CheckedPath resolve_write_target(const std::string& given) {
  const std::string trimmed(text::trim(given));
  if (trimmed.empty()) return {{}, "Empty path"};
  if (os::holds_nul(trimmed)) return {{}, os::error_text(EINVAL)};
  std::string_view named = trimmed;
  while (named.size() > 1 && named.back() == '/') named.remove_suffix(1);
  const std::optional<std::filesystem::path> end = os::link_chain_end(std::filesystem::path(named));
  if (!end) return {{}, os::error_text(ELOOP)};
  struct stat st;
  if (stat_path(*end, st) == 0) return canonical_path(*end);
  const std::filesystem::path parent = end->has_parent_path() ? end->parent_path() : ".";
  const CheckedPath folder = canonical_path(parent);
  if (!folder.ok()) return {{}, "Parent directory does not exist: " + display_path(parent)};
  const std::filesystem::path name = end->filename();
  if (name.empty() || name == "." || name == "..") return {{}, os::error_text(EISDIR)};
  return {folder.path / name, {}};
}

bool lies_within(const std::filesystem::path& folder, const std::filesystem::path& path) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

CheckedPath confine_to_workspace(CheckedPath target, const std::string& workspace) {
  if (!target.ok()) return target;
  const CheckedPath root = resolve_existing_path(std::string(text::trim(workspace)));
  if (!root.ok()) return root;
  if (!lies_within(root.path, target.path))
    return {{},
            "Path leads outside the workspace " + display_path(root.path) + ": it resolves to " +
                display_path(target.path)};
  return target;
}

std::string display_path(const std::filesystem::path& path) {
  std::string shown = text::lossy_utf8(path.native());
  // The extended-length prefix of the Windows form is never shown.
  if (shown.rfind("\\\\?\\", 0) == 0) shown.erase(0, 4);
  return shown;
}

}  // namespace corvantis::agent
