#pragma once
// Whole-file writes that never leave a torn file, for every tool that rewrites a user's file (write_file,
// edit_file, undo restores, the undo store's own copies and manifest):
//  - replace_file: bytes go to a temporary file beside the target, are flushed, and the temporary file is
//    renamed over the target. A link is followed to the file it names; an existing file keeps its mode
//    (and owner, where the process may set it); a new file gets 0666 less the umask. Only a regular file
//    or a missing one is replaced: a FIFO, device, socket or folder at the end of the links, or a loop of
//    links, is refused with the system's error text. The folder is opened once and every step after
//    works in it, so a folder swapped meanwhile neither receives the file nor keeps the temporary file,
//    whose short name fits beside a target of the longest name a folder allows.
//  - set_fault_hook (agent/fault_hook.h): lets tests make one step fail with a chosen errno (CI runs as
//    root, so permission bits cannot make a write fail there).

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "agent/fault_hook.h"
#include "os/regular_file.h"

namespace corvantis::agent::fileops {

// The refusal of a replacement whose target is no longer the file that was read.
inline constexpr const char* kChangedMeanwhile =
    "The file changed while it was being edited (another program wrote to it). Nothing was written: read it "
    "again and redo the edit.";

struct ReadResult;

// How replace_file treats a file that holds something private (the sign-in session, say).
struct ReplaceOptions {
  // The file's mode, new or existing, set exactly (no umask); unset: a new file gets 0666 less the umask
  // and an existing one keeps its own.
  std::optional<mode_t> mode;
  // A link at the target is refused with ELOOP's text instead of being written through.
  bool no_links = false;
  // When the rename fails, the bytes are written into the target in place (with the same mode), and the
  // temporary file is removed either way.
  bool write_in_place_if_rename_fails = false;
};

// Fails with the system's error text (code "os"); on failure the target is as it was and no temporary
// file is left. `written`, when given, receives the path of the file actually written (its folder's path
// as the system reports it, and its name). With `unchanged_since` (a read of the target), the rename
// happens only while the target is still the file read: the same device, inode, size, modification and
// change times, and the same content; otherwise the answer is kChangedMeanwhile (code "changed"). A link put
// at the target after its chain was followed is refused with ELOOP's text, as opening it without following
// links is.
inline constexpr const char* kChangedMeanwhileCode = "changed";
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes,
                          std::filesystem::path* written = nullptr,
                          const ReadResult* unchanged_since = nullptr, const ReplaceOptions& options = {});

// The file a chain of links ends at (the path itself when it is no link; a dangling link gives the
// missing file it names); nothing for a loop of links.
std::optional<std::filesystem::path> link_chain_end(std::filesystem::path path);

// Reads a whole regular file of at most max_bytes bytes (os::read_regular_file), keeping the metadata of
// the file read for a later replacement's check.
using os::ReadStatus;
struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  std::string bytes;
  std::string error;       // the system's error text when Failed
  std::uint64_t size = 0;  // the size the file reported
  struct stat info {};     // the metadata of the file read, taken from the open file
};
// With `follow_links` false a link at the path is not opened: the read fails with ELOOP's text.
ReadResult read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                             bool follow_links = true);
using os::read_regular_file_at;

}  // namespace corvantis::agent::fileops
