// Windows form: the standard library here reads every status through links, so an entry's own attributes
// and reparse tag decide. A link or junction is removed as the entry it is (a folder-like one with
// RemoveDirectoryW, which takes the link and leaves what it names), never entered.
#include "os/file_tree.h"

#include <mutex>
#include <string>
#include <vector>

#include "os/win/reparse.h"

namespace corvantis::os {
namespace win {
namespace {

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
EntryAttributesHook& entry_attributes_hook() {
  static EntryAttributesHook h;
  return h;
}

}  // namespace

bool names_another_place(DWORD attributes, DWORD reparse_tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparse_tag);
}

void set_entry_attributes_hook(EntryAttributesHook h) {
  std::lock_guard lock(hook_mutex());
  entry_attributes_hook() = std::move(h);
}

std::optional<FILE_ATTRIBUTE_TAG_INFO> entry_attributes(const std::filesystem::path& path) {
  {
    std::lock_guard lock(hook_mutex());
    if (entry_attributes_hook())
      if (auto answer = entry_attributes_hook()(path)) return answer;
  }
  const std::wstring& name = path.native();
  if (name.empty() || name.find(L'\0') != std::wstring::npos) return std::nullopt;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  FILE_ATTRIBUTE_TAG_INFO info{attributes, 0};
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return info;
  // The tag is on the entry itself: opened for its attributes alone and without following it.
  HANDLE h =
      CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const bool read = GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info);
  CloseHandle(h);
  if (!read) return std::nullopt;
  return info;
}

}  // namespace win

bool is_link(const std::filesystem::path& path) {
  auto entry = win::entry_attributes(path);
  return !entry || win::names_another_place(entry->FileAttributes, entry->ReparseTag);
}

bool remove_tree(const std::filesystem::path& path) {
  const std::wstring& name = path.native();
  if (name.empty() || name.find(L'\0') != std::wstring::npos) return false;
  if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  }
  // An entry whose kind cannot be read is not entered: it may be a junction.
  auto entry = win::entry_attributes(path);
  if (!entry) return false;
  const bool folder = entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  if (folder && !win::names_another_place(entry->FileAttributes, entry->ReparseTag)) {
    std::vector<std::filesystem::path> children;
    std::error_code ec;
    std::filesystem::directory_iterator it(path, ec), end;
    for (; !ec && it != end; it.increment(ec)) children.push_back(it->path());
    bool all = !ec;
    for (const auto& child : children) all = remove_tree(child) && all;
    if (!all) return false;
  }
  if (folder) return RemoveDirectoryW(name.c_str());
  if (DeleteFileW(name.c_str())) return true;
  // A read-only file (as version control leaves sources) goes too, as it does elsewhere.
  if (GetLastError() != ERROR_ACCESS_DENIED || !(entry->FileAttributes & FILE_ATTRIBUTE_READONLY))
    return false;
  return SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileW(name.c_str());
}

}  // namespace corvantis::os
