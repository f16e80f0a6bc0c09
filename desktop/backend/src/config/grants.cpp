#include "config/grants.h"

#include <algorithm>
#include <map>
#include <set>

#include "bridge/command_table.h"

namespace corvantis::config {
namespace {

enum Who : unsigned { kMain = 1, kOrb = 2, kBoth = kMain | kOrb };

struct Grant {
  std::string_view name;
  unsigned windows;
};

// The program's own permission sets, in the order of their names, and the windows that hold each. Which
// commands a set grants is read from the command rows, which name their set.
constexpr Grant kOwnSets[] = {
    {"allow-app-commands", kMain}, {"allow-desktop-runtime", kMain}, {"allow-local-exec", kMain},
    {"allow-local-tools", kMain},  {"allow-mcp-secrets", kMain},     {"allow-set-window-vibrancy", kBoth},
};

// The shell's platform operations, named "shell:<service>.<operation>".
const std::vector<Grant>& platform_grants() {
  static const std::vector<Grant> grants = [] {
    std::vector<Grant> g;
    auto add = [&](std::initializer_list<std::string_view> names, unsigned who) {
      for (auto n : names) g.push_back({n, who});
    };
    // The shell's default set, for both windows.
    add({"shell:app.name", "shell:app.version", "shell:app.shell_version", "shell:app.identifier",
         "shell:app.bundle_type", "shell:app.supports_multiple_windows", "shell:app.listen",
         "shell:app.unlisten"},
        kBoth);
    add({"shell:event.listen", "shell:event.unlisten", "shell:event.emit", "shell:event.emit_to"}, kBoth);
    add({"shell:image.new", "shell:image.from_bytes", "shell:image.from_path", "shell:image.rgba",
         "shell:image.size"},
        kBoth);
    add({"shell:menu.new",
         "shell:menu.create_default",
         "shell:menu.append",
         "shell:menu.prepend",
         "shell:menu.insert",
         "shell:menu.remove",
         "shell:menu.remove_at",
         "shell:menu.items",
         "shell:menu.get",
         "shell:menu.popup",
         "shell:menu.text",
         "shell:menu.set_text",
         "shell:menu.is_enabled",
         "shell:menu.set_enabled",
         "shell:menu.is_checked",
         "shell:menu.set_checked",
         "shell:menu.set_icon",
         "shell:menu.set_accelerator",
         "shell:menu.set_as_app_menu",
         "shell:menu.set_as_window_menu",
         "shell:menu.set_as_help_menu",
         "shell:menu.set_as_windows_menu"},
        kBoth);
    add({"shell:path.resolve_directory", "shell:path.resolve", "shell:path.normalize", "shell:path.join",
         "shell:path.dirname", "shell:path.extname", "shell:path.basename", "shell:path.is_absolute"},
        kBoth);
    add({"shell:resources.close"}, kBoth);
    add({"shell:tray.new", "shell:tray.get_by_id", "shell:tray.remove_by_id", "shell:tray.set_icon",
         "shell:tray.set_icon_as_template", "shell:tray.set_icon_with_as_template", "shell:tray.set_menu",
         "shell:tray.set_show_menu_on_left_click", "shell:tray.set_temp_dir_path", "shell:tray.set_title",
         "shell:tray.set_tooltip", "shell:tray.set_visible"},
        kBoth);
    add({"shell:webview.list", "shell:webview.position", "shell:webview.size",
         "shell:webview.toggle_devtools"},
        kBoth);
    add({"shell:window.list",
         "shell:window.scale_factor",
         "shell:window.inner_position",
         "shell:window.outer_position",
         "shell:window.inner_size",
         "shell:window.outer_size",
         "shell:window.is_fullscreen",
         "shell:window.isMinimized",
         "shell:window.is_maximized",
         "shell:window.is_focused",
         "shell:window.is_decorated",
         "shell:window.is_resizable",
         "shell:window.is_maximizable",
         "shell:window.is_minimizable",
         "shell:window.is_closable",
         "shell:window.is_visible",
         "shell:window.is_enabled",
         "shell:window.title",
         "shell:window.current_monitor",
         "shell:window.primary_monitor",
         "shell:window.monitor_from_point",
         "shell:window.available_monitors",
         "shell:window.cursor_position",
         "shell:window.theme",
         "shell:window.is_always_on_top",
         "shell:window.activity_name",
         "shell:window.scene_identifier",
         "shell:window.internal_toggle_maximize"},
        kBoth);
    // What both capabilities add to the default set.
    add({"shell:window.set_background_color", "shell:window.setPosition", "shell:window.setSize",
         "shell:window.show", "shell:window.startDragging", "shell:webview.set_background_color"},
        kBoth);
    // The main window alone.
    add({"shell:window.close",
         "shell:window.maximize",
         "shell:window.unmaximize",
         "shell:window.minimize",
         "shell:window.unminimize",
         "shell:window.focus",
         "shell:window.set_always_on_top",
         "shell:window.set_min_size",
         "shell:window.set_resizable",
         "shell:window.set_shadow",
         "shell:window.create",
         "shell:dialog.open",
         "shell:dialog.save",
         "shell:opener.open_url",
         "shell:opener.open_path",
         "shell:opener.reveal_item_in_dir",
         "shell:process.exit",
         "shell:process.restart",
         "shell:updater.check",
         "shell:updater.download",
         "shell:updater.install",
         "shell:updater.download_and_install"},
        kMain);
    return g;
  }();
  return grants;
}

const std::map<std::string, unsigned, std::less<>>& table() {
  static const std::map<std::string, unsigned, std::less<>> t = [] {
    std::map<std::string, unsigned, std::less<>> m;
    for (const auto& set : own_permission_sets()) {
      unsigned who = 0;
      for (const auto& own : kOwnSets)
        if (own.name == set.name) who = own.windows;
      for (auto c : set.commands) m[std::string(c)] |= who;
    }
    for (const auto& g : platform_grants()) m[std::string(g.name)] |= g.windows;
    return m;
  }();
  return t;
}

// The page asks for its own window's label before anything else; like the shell's other internal
// requests it is never checked.
constexpr std::string_view kUncheckedInternal = "shell:window.label";

}  // namespace

const std::vector<PermissionSet>& own_permission_sets() {
  static const std::vector<PermissionSet> sets = [] {
    std::vector<PermissionSet> out;
    for (const auto& own : kOwnSets) {
      PermissionSet set{own.name, {}};
      for (const auto& row : bridge::command_rows())
        if (row.permission == own.name) set.commands.push_back(row.name);
      out.push_back(std::move(set));
    }
    return out;
  }();
  return sets;
}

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
  for (const auto& [name, who] : table()) names.push_back(name);
  return names;
}

bool is_granted(std::string_view window_label, std::string_view command) {
  unsigned who = 0;
  if (window_label == "main")
    who = kMain;
  else if (window_label == "orb")
    who = kOrb;
  auto it = table().find(command);
  return who != 0 && it != table().end() && (it->second & who) != 0;
}

std::string acl_refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

Result<void> check_access(std::string_view window_label, std::string_view command, bool local_page) {
  if (local_page && command == kUncheckedInternal) return {};
  if (local_page && is_granted(window_label, command)) return {};
  return fail(acl_refusal(command), kNotAllowedCode);
}

bool url_allowed_to_open(std::string_view url) {
  for (std::string_view prefix : {"http://", "https://", "mailto:", "tel:"})
    if (url.substr(0, prefix.size()) == prefix) return true;
  return false;
}

}  // namespace corvantis::config
