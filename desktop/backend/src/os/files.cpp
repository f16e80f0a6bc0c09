#include "os/files.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "os/error_text.h"
#include "os/system_text.h"

namespace corvantis::os {

int stat_path(const std::filesystem::path& path, struct stat& st) {
  if (holds_nul(path.native())) {
    errno = EINVAL;
    return -1;
  }
  return ::stat(path.c_str(), &st);
}

int lstat_path(const std::filesystem::path& path, struct stat& st) {
  if (holds_nul(path.native())) {
    errno = EINVAL;
    return -1;
  }
  return ::lstat(path.c_str(), &st);
}

Result<void> remove_entry(const std::filesystem::path& path) {
  if (holds_nul(path.native())) return system_failure(EINVAL);
  if (::unlink(path.c_str()) != 0) return system_failure(errno);
  return {};
}

Result<void> make_link(const std::string& link_text, const std::filesystem::path& at) {
  if (holds_nul(link_text) || holds_nul(at.native())) return system_failure(EINVAL);
  if (::symlink(link_text.c_str(), at.c_str()) != 0) return system_failure(errno);
  return {};
}

std::vector<FolderEntry> list_folders(const std::filesystem::path& root) {
  std::vector<FolderEntry> folders;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(root.c_str()), &::closedir);
  if (!dir) return folders;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(::dirfd(dir.get()), e->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
    folders.push_back({std::string(name), st.st_mtim});
  }
  return folders;
}

}  // namespace corvantis::os
