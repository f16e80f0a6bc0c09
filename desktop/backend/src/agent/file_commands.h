#pragma once
// Local file commands of the agent: list, read, write, open.
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/outcome.h"
#include "shell/shell.h"

namespace corvantis::agent {

Outcome list_dir(const std::string& path);
Outcome read_file(const std::string& path, std::optional<std::uint64_t> max_bytes);
Outcome write_file(const std::string& path, const std::string& content);
Outcome open_path(shell::AppHandle& app, const std::string& path, const std::optional<std::string>& app_name);
Outcome open_url(shell::AppHandle& app, const std::string& url);

}  // namespace corvantis::agent
