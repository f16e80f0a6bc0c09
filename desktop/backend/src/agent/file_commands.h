#pragma once
// Local file commands of the agent: list, read, write, open.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bridge/outcome.h"
#include "shell/shell.h"

namespace corvantis::agent {

// With `within`, the path's target, links resolved, must be that folder or lie below it.
Outcome list_dir(const std::string& path, const std::optional<std::string>& within = std::nullopt);
Outcome read_file(const std::string& path, std::optional<std::uint64_t> max_bytes,
                  const std::optional<std::string>& within = std::nullopt);
// With `workspace`, the file written (every link on the way resolved, a new file's folder resolved, a
// link at the end followed even when it names no file yet) must lie in that folder; the check holds
// until the write (agent/paths.h, os/replace_file.h). Without it, links lead where they lead.
Outcome write_file(const std::string& path, const std::string& content,
                   const std::optional<std::string>& workspace = std::nullopt);
// The checks and the write of write_file, in its order, for any command that writes a whole file the page
// names: the path (trimmed, not a folder, its parent present, inside `workspace` when given), then
// `content` (whose failure is the command's), then its size against max_bytes; written through
// fileops::replace_file.
Outcome write_checked_file(const std::string& path, const std::function<Result<std::string>()>& content,
                           std::uint64_t max_bytes,
                           const std::optional<std::string>& workspace = std::nullopt);
// The file a write to `path` would land in (resolve_write_target): {"path": …}. Reads nothing else.
Outcome resolve_path(const std::string& path);

Outcome open_path(shell::AppHandle& app, const std::string& path, const std::optional<std::string>& app_name);
Outcome open_url(shell::AppHandle& app, const std::string& url);

}  // namespace corvantis::agent
