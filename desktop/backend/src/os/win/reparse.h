#pragma once
// Reparse points: which of them are links, and the reading of an entry's kind that the file walks and the
// removal stand on, with a seam for tests (wine makes no junctions).
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace corvantis::os::win {

// An entry with these attributes and reparse tag names another place (symbolic link, junction, mount
// point: the name-surrogate tags) rather than holding content of its own, as a cloud placeholder or a
// deduplicated or compressed file does behind its tag.
bool names_another_place(DWORD attributes, DWORD reparse_tag);

// The attributes and reparse tag of the entry at the path itself, not followed; nothing when they cannot
// be read.
std::optional<FILE_ATTRIBUTE_TAG_INFO> entry_attributes(const std::filesystem::path& path);

// Answers entry_attributes for the paths it answers (a test makes a plain folder look like a junction);
// an empty answer reads the entry. nullptr puts the real reading back.
using EntryAttributesHook =
    std::function<std::optional<FILE_ATTRIBUTE_TAG_INFO>(const std::filesystem::path&)>;
void set_entry_attributes_hook(EntryAttributesHook hook);

}  // namespace corvantis::os::win
