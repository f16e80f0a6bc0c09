#pragma once
// Which window may call which command: the program's five permission sets and the grants of the main
// and orb windows, fixed when the program is built.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis::config {

struct PermissionSet {
  std::string_view name;
  std::vector<std::string_view> commands;
};

// The program's own sets, in the order of their names.
const std::vector<PermissionSet>& own_permission_sets();

// Every name the grant table knows: the 45 own commands and the shell's platform operations.
std::vector<std::string> granted_names();

// True when a page of the given window, served from the program's own origin, may call the command.
bool is_granted(std::string_view window_label, std::string_view command);

// The refusal text for a call that is not granted, or nothing when the call may go on. A page that is not
// one of the program's own gets every call refused.
std::optional<std::string> check_access(std::string_view window_label, std::string_view command, bool local_page);

std::string acl_refusal(std::string_view command);

// Opener scope: what the main window may open as a URL.
bool url_allowed_to_open(std::string_view url);

}  // namespace corvantis::config
