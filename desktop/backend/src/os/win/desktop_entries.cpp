// Windows form of the installed-application entries: the Start menu's shortcut files (*.lnk) below the
// machine's and the user's Programs folders. A shortcut is started through the shell's file manager, which
// follows it with the shortcut's own arguments and working folder; nothing reads or runs its target here.
#include "os/desktop_entries.h"

#include "os/known_folders.h"

namespace corvantis::os {
namespace {

bool is_shortcut(const std::filesystem::path& file) {
  std::wstring ext = file.extension().wstring();
  if (ext.size() != 4) return false;
  for (auto& c : ext)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return ext == L".lnk";
}

}  // namespace

std::vector<std::filesystem::path> application_roots() {
  // ProgramData first, then APPDATA; a variable that is unset (or not valid Unicode) gives no root.
  std::vector<std::filesystem::path> roots;
  for (const char* name : {"ProgramData", "APPDATA"}) {
    auto value = environment_text(name);
    if (!value || value->empty()) continue;
    roots.push_back(std::filesystem::path(std::u8string(value->begin(), value->end())) / "Microsoft" /
                    "Windows" / "Start Menu" / "Programs");
  }
  return roots;
}

void find_desktop_entries(const std::filesystem::path& folder, int depth,
                          std::vector<std::filesystem::path>& found) {
  if (depth > 5) return;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  if (ec) return;
  // The listing's own order, depth first: a folder's shortcuts come where the folder comes.
  for (; !ec && it != end; it.increment(ec)) {
    const auto entry = it->path();
    std::error_code st;
    if (std::filesystem::is_directory(entry, st))
      find_desktop_entries(entry, depth + 1, found);
    else if (is_shortcut(entry))
      found.push_back(entry);
  }
}

std::optional<DesktopEntry> read_desktop_entry(const std::filesystem::path& file) {
  std::error_code ec;
  if (!is_shortcut(file) || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  DesktopEntry entry;
  auto stem = file.stem().u8string();
  entry.name.assign(stem.begin(), stem.end());
  entry.type = "Application";
  return entry;
}

std::vector<ApplicationEntry> find_applications(const std::vector<std::filesystem::path>& roots) {
  // Every shortcut of every root, in root order: the Start menu shows the machine's and the user's both.
  std::vector<ApplicationEntry> apps;
  for (const auto& root : roots) {
    std::vector<std::filesystem::path> files;
    find_desktop_entries(root, 0, files);
    for (auto& file : files)
      if (auto entry = read_desktop_entry(file)) apps.push_back({std::move(file), std::move(*entry)});
  }
  return apps;
}

std::vector<std::string> desktop_exec_argv(const DesktopEntry&, const std::filesystem::path& file) {
  auto path = file.u8string();
  return {"explorer", std::string(path.begin(), path.end())};
}

}  // namespace corvantis::os
