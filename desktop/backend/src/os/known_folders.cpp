#include "os/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace corvantis::os {
namespace {
// XDG says relative values are invalid and must be ignored.
std::filesystem::path absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v || v[0] != '/') return {};
  return v;
}
}  // namespace

std::filesystem::path home_dir() {
  if (auto h = absolute_env("HOME"); !h.empty()) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::filesystem::path xdg_data_home() {
  if (auto d = absolute_env("XDG_DATA_HOME"); !d.empty()) return d;
  return home_dir() / ".local" / "share";
}

std::filesystem::path xdg_runtime_dir() {
  if (auto d = absolute_env("XDG_RUNTIME_DIR"); !d.empty()) return d;
  std::filesystem::path fallback = "/tmp/corvantis-runtime-" + std::to_string(getuid());
  mkdir(fallback.c_str(), 0700);
  return fallback;
}

}  // namespace corvantis::os
