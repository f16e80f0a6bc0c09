#pragma once
// Installed applications as the desktop knows them: .desktop files in the XDG applications folders (the
// Linux form of Start-menu shortcuts). Roots are plain paths so tests can hand in their own.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvantis::os {

// The applications folders, machine-wide ones first ($XDG_DATA_DIRS, default /usr/local/share and
// /usr/share), then the user's own ($XDG_DATA_HOME). An unset or empty variable takes its default.
std::vector<std::filesystem::path> application_roots();

// Appends every *.desktop file (extension in any ASCII case) below folder, depth first in name order,
// following folder links, at most 5 levels below the depth-0 call. Unreadable folders are skipped.
void find_desktop_entries(const std::filesystem::path& folder, int depth,
                          std::vector<std::filesystem::path>& found);

struct DesktopEntry {
  std::string name;  // the unlocalised Name of the [Desktop Entry] group
  std::string exec;  // the Exec value, string escapes already resolved
  std::string icon;
  std::string type;         // "Application", "Link", "Directory", ...
  bool hidden = false;      // Hidden=true: the entry counts as deleted
  bool no_display = false;  // NoDisplay=true: installed, but not shown in menus
};

// The [Desktop Entry] group of a file, or nothing when it cannot be read or has none.
std::optional<DesktopEntry> read_desktop_entry(const std::filesystem::path& file);

struct ApplicationEntry {
  std::filesystem::path file;
  DesktopEntry entry;
};

// The applications the menus show, from roots in search order with the user's own last (as
// application_roots gives them): the entries below each root in that order, where a desktop-file id
// (the path below its root, "/" read as "-") found in several roots counts once, as the user's copy, or
// else the first machine root's; of those, only Type=Application entries that are neither Hidden nor
// NoDisplay. A user's Hidden copy so removes the machine's entry.
std::vector<ApplicationEntry> find_applications(const std::vector<std::filesystem::path>& roots);

// The program and arguments of an Exec line: quoting resolved, field codes for files and URLs dropped
// (no file is passed), %c the name, %k the entry's own path, %i the icon. Empty when the line is
// malformed (an unclosed quote) or names no program.
std::vector<std::string> desktop_exec_argv(const DesktopEntry& entry, const std::filesystem::path& file);

}  // namespace corvantis::os
