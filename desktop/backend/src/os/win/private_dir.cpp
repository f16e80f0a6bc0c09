// Windows form: a new folder takes the access list of the folder it is made in, and the per-user
// folders it is made under (local application data, the user's temporary folder) let in only their user
// and the system, so making it is enough.
#include "os/private_dir.h"

#include <windows.h>

#include "os/error_text.h"

namespace corvantis::os {

Result<void> make_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(error_text(ec), kOsError);
  if (!std::filesystem::is_directory(dir, ec)) return fail(error_text(ERROR_DIRECTORY), kOsError);
  return {};
}

Result<void> make_new_private_dir(const std::filesystem::path& dir) {
  if (!CreateDirectoryW(dir.c_str(), nullptr))
    return fail(error_text(static_cast<int>(GetLastError())), kOsError);
  return {};
}

}  // namespace corvantis::os
