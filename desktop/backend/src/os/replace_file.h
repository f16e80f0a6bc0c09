#pragma once
// Whole-file writes that never leave a torn file, for every tool that rewrites a user's file (write_file,
// edit_file, undo restores, the undo store's own copies and manifest, the project edits of the Unreal
// set-up):
//  - replace_file: bytes go to a temporary file beside the target, are flushed, and the temporary file is
//    renamed over the target. A link is followed to the file it names; an existing file keeps its mode
//    (and owner, where the process may set it); a new file gets 0666 less the umask. Only a regular file
//    or a missing one is replaced: a FIFO, device, socket or folder at the end of the links, or a loop of
//    links, is refused with the system's error text. The folder is opened once and every step after
//    works in it, so a folder swapped meanwhile neither receives the file nor keeps the temporary file,
//    whose short name fits beside a target of the longest name a folder allows.
//    On Windows the temporary file replaces the target with ReplaceFileW (which keeps the target's
//    attributes, access list and streams) and is moved into place with write-through when there is no
//    target (or it went meanwhile); the steps there work on the folder's path. A swap that fails half-way
//    puts the old file back, or else moves the new one in: the name is never left empty. A file marked
//    read-only is refused with the system's text for a denied access, as the owner's missing write
//    permission is here.
//  - set_fault_hook (base/fault_hook.h): lets tests make one step fail with a chosen error (errno here,
//    a Windows error code there; CI runs as root, so permission bits cannot make a write fail there).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "os/regular_file.h"

namespace corvantis::os {

// The refusal of a replacement whose target is no longer the file that was read.
inline constexpr const char* kChangedMeanwhile =
    "The file changed while it was being edited (another program wrote to it). Nothing was written: read it "
    "again and redo the edit.";
inline constexpr const char* kChangedMeanwhileCode = "changed";

// The refusal of a replacement whose folder, once opened, is not inside the folder it had to stay in.
inline constexpr const char* kLeftItsFolder =
    "The file's folder was moved or linked outside the workspace while it was being written. Nothing was "
    "written.";
inline constexpr const char* kLeftItsFolderCode = "outside";

// How replace_file treats a file that holds something private (the sign-in session, say).
struct ReplaceOptions {
  // The file's mode, new or existing, set exactly (no umask); unset: a new file gets 0666 less the umask
  // and an existing one keeps its own. Windows has no such bits: there a file takes its folder's access
  // list, and the program's private files live in folders only the user may enter.
  std::optional<mode_t> mode;
  // A link at the target is refused with ELOOP's text (on Windows, a symbolic link or junction: the
  // system's text for a name that cannot be resolved) instead of being written through.
  bool no_links = false;
  // When the rename fails, the bytes are written into the target in place (with the same mode), and the
  // temporary file is removed either way.
  bool write_in_place_if_rename_fails = false;
#ifndef _WIN32
  // A folder (canonical) the file must be written in or below: the target's folder is checked once it is
  // open, as the system reports it then, so a folder on the way swapped for a link after a check of the
  // path is refused with kLeftItsFolder (code kLeftItsFolderCode) instead of written into.
  std::optional<std::filesystem::path> inside = std::nullopt;
#endif
};

// Fails with the system's error text (code "os"); on failure the target is as it was and no temporary
// file is left. `written`, when given, receives the path of the file actually written (its folder's path
// as the system reports it, and its name). With `unchanged_since` (a read of the target), the rename
// happens only while the target is still the file read: the same file, size, modification and change
// times, and the same content; otherwise the answer is kChangedMeanwhile (code "changed"). A link put at
// the target after its chain was followed is refused with ELOOP's text, as opening it without following
// links is.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes,
                          std::filesystem::path* written = nullptr,
                          const RegularFileRead* unchanged_since = nullptr,
                          const ReplaceOptions& options = {});

// Writes a file that must not exist yet (a backup that is made once and then kept): false when anything
// is at the path already or the write fails, in which case no part of a file is left behind.
bool create_new_file(const std::filesystem::path& path, std::string_view bytes);

// Read-only as the installer means it: the owner may not write (root is no exception); on Windows the
// file's read-only mark.
bool is_read_only(const std::filesystem::path& path);

#ifndef _WIN32
// A no-replace write: the bytes are put in `folder` under the first of `names` that is free, whole and never
// over anything there (a file, a folder, a link, even one put there meanwhile). They go to a temporary file
// first, which then takes the name with a rename that refuses to replace; on a file system without that
// rename, a hard link; without links either (FUSE and network mounts), a fresh write of a file made
// exclusively. Answers the index of the name written. Fails with kAllNamesTakenCode when every name is
// taken, else with the system's error text (code "os"); nothing of the bytes is left behind then. Tests
// can fail the steps "rename-no-replace" and "link" (base/fault_hook.h).
inline constexpr const char* kAllNamesTakenCode = "all_names_taken";
Result<std::size_t> write_under_free_name(const std::filesystem::path& folder,
                                          std::span<const std::string> names, std::string_view bytes);

// The file a chain of links ends at (the path itself when it is no link; a dangling link gives the
// missing file it names); nothing for a loop of links.
std::optional<std::filesystem::path> link_chain_end(std::filesystem::path path);
#endif

}  // namespace corvantis::os
