#pragma once
// A folder only its user may enter: made with its missing parents, itself 0700; an existing one that the
// user owns is set to 0700 (another owner's folder is left as it is).
#include <filesystem>

#include "base/result.h"

namespace corvantis::os {

Result<void> make_private_dir(const std::filesystem::path& dir);
// A new folder only its user may enter; its parent must exist. Anything already at the path, also a
// folder, fails the call: a folder left there or put there meanwhile is never taken over.
Result<void> make_new_private_dir(const std::filesystem::path& dir);

}  // namespace corvantis::os
