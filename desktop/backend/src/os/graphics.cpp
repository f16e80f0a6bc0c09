#include "os/graphics.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "base/text.h"

namespace corvantis::os {
namespace {

bool may_open(const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; }

// Mesa draws on a GPU through a DRM render node; the vendor driver that has none opens its own device.
bool gpu_device_under(const std::string& dev) {
  if (may_open(dev + "/nvidiactl")) return true;
  DIR* dri = ::opendir((dev + "/dri").c_str());
  if (!dri) return false;
  bool found = false;
  while (dirent* entry = ::readdir(dri)) {
    std::string_view name = entry->d_name;
    if (name.rfind("renderD", 0) == 0 && may_open(dev + "/dri/" + std::string(name))) {
      found = true;
      break;
    }
  }
  ::closedir(dri);
  return found;
}

std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Mesa's reading of a yes/no variable.
bool mesa_true(const std::string& value) {
  std::string v = text::ascii_lower(value);
  return v == "1" || v == "true" || v == "yes" || v == "y";
}

}  // namespace

bool draws_in_software(const std::string& dev, const std::string& always_software,
                       const std::string& gallium_driver) {
  if (mesa_true(always_software)) return true;
  std::string driver = text::ascii_lower(gallium_driver);
  if (driver == "llvmpipe" || driver == "softpipe" || driver == "swr") return true;
  return !gpu_device_under(dev);
}

bool draws_in_software() {
  // Neither the devices nor the variables change while the program runs.
  static const bool software =
      draws_in_software("/dev", variable("LIBGL_ALWAYS_SOFTWARE"), variable("GALLIUM_DRIVER"));
  return software;
}

}  // namespace corvantis::os
