#pragma once
// The set-up scripts of the application bridges: PowerShell scripts on Windows, bash scripts of the same
// names with ".sh" here (shipped under resources/bridges), with the same arguments and JSON answer.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis::os {

// The resource path ("resources/...") of the script known by its PowerShell name.
std::string bridge_script_resource(std::string_view ps1_name);
// The program and arguments that run the script with the given script arguments; the script's path as
// UTF-8 on every platform (the program may be installed under a folder named beyond ASCII), nothing when
// it cannot be written as text (an unpaired surrogate on Windows).
std::optional<std::vector<std::string>> bridge_script_argv(const std::filesystem::path& script,
                                                           const std::vector<std::string>& args);

}  // namespace corvantis::os
