#include "os/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/error_text.h"

namespace corvantis::os {

Result<void> make_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
  if (ec) return fail(error_text(ec), kOsError);
  if (::mkdir(dir.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) return fail(error_text(errno), kOsError);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return fail(error_text(errno), kOsError);
  if (!S_ISDIR(st.st_mode)) return fail(error_text(ENOTDIR), kOsError);
  if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
    return fail(error_text(errno), kOsError);
  return {};
}

Result<void> make_new_private_dir(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0) return fail(error_text(errno), kOsError);
  return {};
}

}  // namespace corvantis::os
