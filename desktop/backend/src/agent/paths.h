#pragma once
// Path checks and path texts shared by the agent's local tools (file commands, search, editor, shell,
// launching):
//  - resolve_existing_path: the path exactly as given must exist; gives its canonical path
//    ("Path does not exist: {}", "Cannot access path: {}").
//  - validate_path: trims, requires an absolute path that exists; gives its canonical path
//    ("Path must be absolute: {}", "Path does not exist: {}", "Cannot access path: {}").
//  - canonical_path: links resolved, absolute; the system's error text on failure.
//  - resolve_write_target: the file a write to the path lands in: every link on the way resolved; a
//    missing file's folder resolved and its name kept; a link at the end followed to the file it names,
//    missing or not ("Empty path", "Parent directory does not exist: {}", the system's text for a loop).
//  - lies_within: whether a canonical path is a canonical folder or below it, by whole components.
//  - confine_to_workspace: the target when it lies in the (trimmed, existing) workspace folder, else
//    "Path leads outside the workspace {root}: it resolves to {target}" ("Path does not exist: {}" for
//    a missing workspace).
//  - display_path: how a path is shown in results (lossy UTF-8, no extended-length prefix).

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "os/error_text.h"
#include "os/files.h"

namespace corvantis::agent {

// A canonical path, or the error text that explains why there is none.
struct CheckedPath {
  std::filesystem::path path;
  std::string error;
  bool ok() const { return error.empty(); }
};

CheckedPath canonical_path(const std::filesystem::path& path);
CheckedPath resolve_existing_path(const std::string& text);
CheckedPath validate_path(const std::string& text);
CheckedPath resolve_write_target(const std::string& text);
bool lies_within(const std::filesystem::path& folder, const std::filesystem::path& path);
CheckedPath confine_to_workspace(CheckedPath target, const std::string& workspace);

std::string display_path(const std::filesystem::path& path);

// stat() that fails with EINVAL for a path holding a NUL (os::holds_nul), which names no file.
using os::stat_path;

}  // namespace corvantis::agent
