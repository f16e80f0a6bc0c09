#pragma once
// Reading a whole file that may be anything someone put at its path: only a regular file of bounded size
// is read, opened so that a FIFO, device or pipe that took the file's place is refused rather than waited
// on. Also the path and name texts the program shows and compares (UTF-8 on every platform).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace corvantis::os {

enum class ReadStatus { Ok, Failed, NotRegular, TooLarge };

// What tells one state of a file from another without reading it: which file it is, its size, and times
// that every write moves.
#ifdef _WIN32
struct FileState {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  std::int64_t write_time = 0;
  std::int64_t change_time = 0;
};
#else
using FileState = struct stat;
#endif

struct RegularFileRead {
  ReadStatus status = ReadStatus::Failed;
  std::string bytes;
  std::string error;       // the system's error text when Failed
  std::uint64_t size = 0;  // the size the file reported
  FileState info{};        // the metadata of the file read, taken from the open file
};

// A whole regular file of at most max_bytes bytes. With `follow_links` false a link at the path is not
// opened and the read fails (here ELOOP's text; on Windows a symbolic link or junction at the path is
// refused the same way). Followed or not, what is read must be an ordinary file on a disk: a folder, pipe or
// device answers NotRegular.
RegularFileRead read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                                  bool follow_links = true);

#ifndef _WIN32
// The same for `name` in the open folder `dir_fd` (or AT_FDCWD), into `bytes`, whose storage a caller
// reading many files reuses; `size` and `error` as in RegularFileRead, `info` the open file's metadata.
ReadStatus read_regular_file_at(int dir_fd, const char* name, std::uint64_t max_bytes, std::string& bytes,
                                std::uint64_t& size, std::string* error = nullptr,
                                struct stat* info = nullptr, bool follow_links = true);
#endif

// The path that UTF-8 text names (on Windows not read in the system's legacy code page).
inline std::filesystem::path path_from_text(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
// The path as UTF-8 text; what is no valid Unicode (bytes here, unpaired surrogates on Windows) becomes
// U+FFFD.
std::string path_text(const std::filesystem::path& path);
// The path as text that names the same file, for a child's command line: its bytes here; UTF-8 on
// Windows, nothing when it holds an unpaired surrogate (which UTF-8 cannot carry).
std::optional<std::string> argument_text(const std::filesystem::path& path);
// The last component's name as UTF-8; nothing when it is no valid Unicode.
std::optional<std::string> name_text(const std::filesystem::path& name);

}  // namespace corvantis::os
