#pragma once
// The back end's source folder as recorded when a development build was made: shipped material that is
// not beside the program is looked for there. Nothing in a release build.
#include <filesystem>
#include <optional>

namespace corvantis::integrations {

std::optional<std::filesystem::path> development_source_dir();

}  // namespace corvantis::integrations
