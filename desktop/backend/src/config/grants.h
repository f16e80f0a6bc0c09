#pragma once
// Which window may call which command: the program's permission sets and the grants of the main and orb
// windows, fixed when the program is built.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvantis::config {

struct PermissionSet {
  std::string_view name;
  std::vector<std::string_view> commands;
};

// The program's own sets, in the order of their names, each with the commands whose rows name it.
const std::vector<PermissionSet>& own_permission_sets();
std::vector<std::string_view> own_permission_set_names();

// A command row as the grants see it: its name and the permission set it names.
struct CommandPermission {
  std::string_view command;
  std::string_view permission;
};

// The windows whose pages may call a name.
enum WindowGrant : unsigned {
  kNoWindow = 0,
  kMainWindow = 1,
  kOrbWindow = 2,
  kBothWindows = kMainWindow | kOrbWindow,
  // Any page of the program's own, never checked: what the page asks before anything else.
  kAnyOwnPage = 4,
};

// A row of the shell's platform operations as the grants see it: its name and the windows that may call it.
struct OperationPermission {
  std::string_view operation;
  unsigned windows;  // WindowGrant bits
};

// Hands the grants the program's command rows and the shell's operation rows. The composition root does,
// once, before any call is checked (app/program_commands.h); until then every call is refused.
void use_permissions(std::span<const CommandPermission> commands,
                     std::span<const OperationPermission> operations);

// Where command rows and permission sets disagree: a command in two rows, a row naming no declared set
// (its command could never be called), a set that no row names. Empty when they agree.
std::vector<std::string> permission_problems(std::span<const CommandPermission> commands,
                                             std::span<const std::string_view> sets);

// Every name some window is granted: the program's own commands and the shell's platform operations.
std::vector<std::string> granted_names();

// True when a page of the given window, served from the program's own origin, may call the command.
bool is_granted(std::string_view window_label, std::string_view command);

// Fails with the refusal text for a call that is not granted. A page that is not one of the program's own
// gets every call refused.
Result<void> check_access(std::string_view window_label, std::string_view command, bool local_page);

std::string acl_refusal(std::string_view command);
inline constexpr const char* kNotAllowedCode = "not_allowed";

// A window's reach beyond its grants. The main window's page may act on any window and send any event; any
// other window's page (the orb's) acts on its own window only, and sends only the events it sends by design
// (the orb: its commands, to the main window), so that it cannot move, show or inspect the main window or
// speak for the shell (a deep link, say).
bool may_act_on(std::string_view window_label, std::string_view target_label);
bool may_emit(std::string_view window_label, std::string_view event, std::optional<std::string_view> target);
inline constexpr const char* kOrbCommandEvent = "orb:command";

// Opener scope: what the main window may open as a URL.
bool url_allowed_to_open(std::string_view url);

}  // namespace corvantis::config
