// POSIX form: the standard library's status without following and its removal, which never follows a link.
#include "os/file_tree.h"

namespace corvantis::os {

bool is_link(const std::filesystem::path& path) {
  std::error_code ec;
  auto st = std::filesystem::symlink_status(path, ec);
  return ec || std::filesystem::is_symlink(st);
}

bool remove_tree(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

}  // namespace corvantis::os
