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
Outcome write_file(const std::string& path, const std::string& content);
// The checks and the write of write_file, in its order, for any command that writes a whole file the page
// names: the path (trimmed, not a folder, its parent present), then `content` (whose failure is the
// command's), then its size against max_bytes; written through fileops::replace_file.
Outcome write_checked_file(const std::string& path, const std::function<Result<std::string>()>& content,
                           std::uint64_t max_bytes);
Outcome open_path(shell::AppHandle& app, const std::string& path, const std::optional<std::string>& app_name);
Outcome open_url(shell::AppHandle& app, const std::string& url);

}  // namespace corvantis::agent
