#pragma once
// Registry values as the system's "reg" tool prints them: the program reads the registry through that
// tool, and only string values.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis::os {

// The program and arguments that print one value: reg query <key> /v <name>.
std::vector<std::string> reg_query_argv(const std::string& key, const std::string& name);

// The value named `name` in the output of "reg query <key> /v <name>" (REG_SZ or REG_EXPAND_SZ, not
// expanded); the output is decoded as UTF-8 with invalid bytes replaced, and the first such line wins.
std::optional<std::string> parse_reg_query_output(std::string_view output, std::string_view name);

}  // namespace corvantis::os
