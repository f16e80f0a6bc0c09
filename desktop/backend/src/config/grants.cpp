#include "config/grants.h"

#include <algorithm>
#include <map>
#include <set>

#include "config/app_config.h"

namespace corvantis::config {
namespace {

struct Grant {
  std::string_view name;
  unsigned windows;
};

// The program's own permission sets, in the order of their names, and the windows that hold each. Which
// commands a set grants is read from the command rows, which name their set.
constexpr Grant kOwnSets[] = {
    {"allow-app-commands", kMainWindow}, {"allow-desktop-runtime", kMainWindow},
    {"allow-local-exec", kMainWindow},   {"allow-local-tools", kMainWindow},
    {"allow-mcp-secrets", kMainWindow},  {"allow-set-window-vibrancy", kBothWindows},
};

// What the composition root handed over: the sets with their commands, and every name with the windows
// that may call it. Written once at start-up, before any call is checked.
struct Grants {
  std::vector<PermissionSet> sets;
  std::map<std::string, unsigned, std::less<>> table;
};

Grants& grants() {
  static Grants g = [] {
    Grants empty;
    for (const auto& own : kOwnSets) empty.sets.push_back({own.name, {}});
    return empty;
  }();
  return g;
}

unsigned windows_of(std::string_view name) {
  const auto& table = grants().table;
  auto it = table.find(name);
  return it == table.end() ? kNoWindow : it->second;
}

}  // namespace

void use_permissions(std::span<const CommandPermission> commands,
                     std::span<const OperationPermission> operations) {
  Grants g;
  for (const auto& own : kOwnSets) {
    PermissionSet set{own.name, {}};
    for (const auto& c : commands)
      if (c.permission == own.name) {
        set.commands.push_back(c.command);
        g.table[std::string(c.command)] |= own.windows;
      }
    g.sets.push_back(std::move(set));
  }
  for (const auto& op : operations) g.table[std::string(op.operation)] |= op.windows;
  grants() = std::move(g);
}

const std::vector<PermissionSet>& own_permission_sets() { return grants().sets; }

std::vector<std::string_view> own_permission_set_names() {
  std::vector<std::string_view> names;
  for (const auto& own : kOwnSets) names.push_back(own.name);
  return names;
}

std::vector<std::string> permission_problems(std::span<const CommandPermission> commands,
                                             std::span<const std::string_view> sets) {
  std::vector<std::string> problems;
  std::set<std::string_view> named, seen;
  for (const auto& c : commands) {
    if (!seen.insert(c.command).second)
      problems.push_back("command " + std::string(c.command) + " has two rows");
    if (std::find(sets.begin(), sets.end(), c.permission) == sets.end())
      problems.push_back("command " + std::string(c.command) + " has no permission set");
    named.insert(c.permission);
  }
  for (auto set : sets)
    if (!named.count(set)) problems.push_back("permission set " + std::string(set) + " grants no command");
  return problems;
}

std::vector<std::string> granted_names() {
  std::vector<std::string> names;
  for (const auto& [name, windows] : grants().table)
    if (windows & kBothWindows) names.push_back(name);
  return names;
}

bool is_granted(std::string_view window_label, std::string_view command) {
  unsigned who = kNoWindow;
  if (window_label == kMainWindowLabel)
    who = kMainWindow;
  else if (window_label == kOrbWindowLabel)
    who = kOrbWindow;
  return (windows_of(command) & who) != 0;
}

std::string acl_refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

Result<void> check_access(std::string_view window_label, std::string_view command, bool local_page) {
  if (local_page && (windows_of(command) & kAnyOwnPage)) return {};
  if (local_page && is_granted(window_label, command)) return {};
  return fail(acl_refusal(command), kNotAllowedCode);
}

bool may_act_on(std::string_view window_label, std::string_view target_label) {
  return window_label == kMainWindowLabel || target_label == window_label;
}

bool may_emit(std::string_view window_label, std::string_view event, std::optional<std::string_view> target) {
  if (window_label == kMainWindowLabel) return true;
  return window_label == kOrbWindowLabel && event == kOrbCommandEvent && target == kMainWindowLabel;
}

bool url_allowed_to_open(std::string_view url) {
  for (std::string_view prefix : {"http://", "https://", "mailto:", "tel:"})
    if (url.substr(0, prefix.size()) == prefix) return true;
  return false;
}

}  // namespace corvantis::config
