// Windows form of the per-user folders: the shell's known folders, asked with default flags and no
// access token (the user the program runs as).
#include "os/known_folders.h"

#include <windows.h>
// (the shell headers need the base one first)
#include <knownfolders.h>
#include <shlobj.h>

#include <map>

#include "os/win/wide.h"

namespace corvantis::os {
namespace {

std::filesystem::path known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &raw)) && raw && *raw) path = raw;
  CoTaskMemFree(raw);
  return path;
}

std::filesystem::path temp_dir() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring dir(buffer, n);
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return dir;
}

}  // namespace

// Empty when the shell knows no profile folder: the caller says it cannot resolve the home folder.
std::filesystem::path home_dir() { return known_folder(FOLDERID_Profile); }

std::filesystem::path xdg_data_home() {
  if (auto d = known_folder(FOLDERID_RoamingAppData); !d.empty()) return d;
  auto home = home_dir();
  return home.empty() ? temp_dir() : home / "AppData" / "Roaming";
}

std::filesystem::path xdg_config_home() { return xdg_data_home(); }

std::filesystem::path local_data_home() {
  if (auto d = known_folder(FOLDERID_LocalAppData); !d.empty()) return d;
  auto home = home_dir();
  return home.empty() ? temp_dir() : home / "AppData" / "Local";
}

// Caches stay on this computer too.
std::filesystem::path xdg_cache_home() { return local_data_home(); }

std::filesystem::path program_dir() {
  // Long paths: the buffer grows until the whole name fits.
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) {
      std::error_code ec;
      return std::filesystem::current_path(ec);
    }
    if (n < self.size()) return std::filesystem::path(self.substr(0, n)).parent_path();
    self.resize(self.size() * 2);
  }
}

std::filesystem::path xdg_runtime_dir() { return temp_dir(); }

std::optional<std::filesystem::path> xdg_user_dir(const std::string& name) {
  static const std::map<std::string, const KNOWNFOLDERID*> folders = {
      {"DESKTOP", &FOLDERID_Desktop},     {"DOWNLOAD", &FOLDERID_Downloads},
      {"DOCUMENTS", &FOLDERID_Documents}, {"MUSIC", &FOLDERID_Music},
      {"PICTURES", &FOLDERID_Pictures},   {"VIDEOS", &FOLDERID_Videos},
      {"PUBLICSHARE", &FOLDERID_Public},  {"TEMPLATES", &FOLDERID_Templates},
  };
  auto it = folders.find(name);
  if (it == folders.end()) return std::nullopt;
  auto path = known_folder(*it->second);
  if (path.empty()) return std::nullopt;
  return path;
}

std::optional<std::string> environment_text(const std::string& name) { return win::environment_value(name); }

}  // namespace corvantis::os
