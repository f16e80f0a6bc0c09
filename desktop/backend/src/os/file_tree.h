#pragma once
// Walking and removing folders that someone else may have filled: a link in them (on Windows also a
// junction or any other reparse point that names another place) is an entry of its own, never a way into
// what it names. The standard library cannot tell this on Windows, where it takes every link as followed.
#include <filesystem>

namespace corvantis::os {

// The entry at the path is a link: a symbolic link here; on Windows a reparse point of the kind that
// names another place (symbolic link, junction, mount point). An entry whose kind cannot be read counts
// as one, so that a walk passes it by. Reparse points that hold their own content (cloud placeholders,
// deduplicated or compressed files) are no links.
bool is_link(const std::filesystem::path& path);

// Removes the path with everything below it without ever following a link: a link is removed itself and
// what it names stays. True when nothing is left at the path (also when nothing was there).
bool remove_tree(const std::filesystem::path& path);

}  // namespace corvantis::os
