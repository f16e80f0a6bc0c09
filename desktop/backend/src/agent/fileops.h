#pragma once
// Whole-file writes that never leave a torn file, for every tool that rewrites a user's file (write_file,
// edit_file, undo restores, the undo store's own copies and manifest):
//  - replace_file: bytes go to a temporary file beside the target, are flushed, and the temporary file is
//    renamed over the target. A link is followed to the file it names; an existing file keeps its mode
//    (and owner, where the process may set it); a new file gets 0666 less the umask.
//  - set_fault_hook: lets tests make one step fail with a chosen errno (CI runs as root, so permission
//    bits cannot make a write fail there).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvantis::agent::fileops {

// Empty on success, else the system's error text; on failure the target is as it was.
std::optional<std::string> replace_file(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole regular file of at most max_bytes bytes. Opened without blocking, so a FIFO or device
// that took the file's place is refused rather than waited on.
enum class ReadStatus { Ok, Failed, NotRegular, TooLarge };
struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  std::string bytes;
  std::string error;  // the system's error text when Failed
  std::uint64_t size = 0;  // the size the file reported
};
ReadResult read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);
// The same for `name` in the open folder `dir_fd` (or AT_FDCWD), into `bytes`, whose storage a caller
// reading many files reuses; `size` and `error` as in ReadResult.
ReadStatus read_regular_file_at(int dir_fd, const char* name, std::uint64_t max_bytes, std::string& bytes,
                                std::uint64_t& size, std::string* error = nullptr);

// Steps a test can make fail: "write" (after half of the bytes), "rename", "remove".
using FaultHook = std::function<int(std::string_view step, const std::filesystem::path& target)>;
void set_fault_hook(FaultHook hook);
// The errno the hook chose for this step, or 0.
int injected_fault(std::string_view step, const std::filesystem::path& target);

}  // namespace corvantis::agent::fileops
