#pragma once
// A folder only its user may enter: made with its missing parents, itself 0700; an existing one that the
// user owns is set to 0700 (another owner's folder is left as it is).
#include <filesystem>

#include "base/result.h"

namespace corvantis::os {

Result<void> make_private_dir(const std::filesystem::path& dir);

}  // namespace corvantis::os
