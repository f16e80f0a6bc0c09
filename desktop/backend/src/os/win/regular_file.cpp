// Windows form: the file is opened for reading with every sharing mode (an editor or the engine may hold
// it open) and checked on the open handle: only a file on a disk that is no folder is read, so a named
// pipe, a console or another device at the path is never read from. Not following links means a link
// or junction at the path is refused, as opening a link without following it is elsewhere; a file that
// keeps its own content behind a reparse point (a cloud placeholder, a deduplicated or compressed file) is
// read as the ordinary file it is.
#include "os/regular_file.h"

#include <windows.h>

#include <algorithm>

#include "os/error_text.h"
#include "os/win/handle.h"
#include "os/win/reparse.h"
#include "os/win/wide.h"

namespace corvantis::os {
namespace win {

bool file_state(HANDLE file, FileState& state) {
  BY_HANDLE_FILE_INFORMATION id{};
  FILE_BASIC_INFO times{};
  if (!GetFileInformationByHandle(file, &id) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
    return false;
  state.volume = id.dwVolumeSerialNumber;
  state.index = (std::uint64_t{id.nFileIndexHigh} << 32) | id.nFileIndexLow;
  state.size = (std::uint64_t{id.nFileSizeHigh} << 32) | id.nFileSizeLow;
  state.write_time = times.LastWriteTime.QuadPart;
  state.change_time = times.ChangeTime.QuadPart;
  return true;
}

}  // namespace win

using win::Handle;

RegularFileRead read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                                  bool follow_links) {
  RegularFileRead r;
  auto failed = [&r](DWORD err) {
    r.error = error_text(static_cast<int>(err));
    r.bytes.clear();
    r.status = ReadStatus::Failed;
    return r;
  };
  const std::wstring& name = path.native();
  if (name.empty() || name.find(L'\0') != std::wstring::npos) return failed(ERROR_INVALID_NAME);
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder open too, so that it is told apart (NotRegular) from a
  // path that cannot be opened, as on the other platforms.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN;
  if (!follow_links) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  Handle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, flags, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return failed(GetLastError());
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    r.status = ReadStatus::NotRegular;
    return r;
  }
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info))
    return failed(GetLastError());
  if (!follow_links && win::names_another_place(info.FileAttributes, info.ReparseTag))
    return failed(ERROR_CANT_RESOLVE_FILENAME);
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    r.status = ReadStatus::NotRegular;
    return r;
  }
  if (!win::file_state(file.get(), r.info)) return failed(GetLastError());
  r.size = r.info.size;
  if (r.size > max_bytes) {
    r.status = ReadStatus::TooLarge;
    return r;
  }
  // One byte beyond the cap tells a file that grew since its size was taken from one that did not.
  const std::uint64_t want = max_bytes == UINT64_MAX ? max_bytes : max_bytes + 1;
  r.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(r.size + 1, want)));
  std::size_t have = 0;
  for (;;) {
    if (have == r.bytes.size()) {
      if (have >= want) break;
      r.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(have * 2 + 4096, want)));
    }
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(r.bytes.size() - have, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(file.get(), r.bytes.data() + have, chunk, &n, nullptr)) return failed(GetLastError());
    if (n == 0) break;
    have += n;
    // Everything the size announced is in: the file is taken as it was then.
    if (r.size > 0 && have == r.size) break;
  }
  r.bytes.resize(have);
  if (have > max_bytes) {
    r.size = have;
    r.bytes.clear();
    r.status = ReadStatus::TooLarge;
    return r;
  }
  r.status = ReadStatus::Ok;
  return r;
}

std::string path_text(const std::filesystem::path& path) { return win::to_utf8(path.native()); }

std::optional<std::string> argument_text(const std::filesystem::path& path) {
  return win::to_utf8_strict(path.native());
}

std::optional<std::string> name_text(const std::filesystem::path& name) {
  return win::to_utf8_strict(name.native());
}

}  // namespace corvantis::os
