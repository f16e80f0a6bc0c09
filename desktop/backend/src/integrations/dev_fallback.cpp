#include "integrations/dev_fallback.h"

namespace corvantis::integrations {

std::optional<std::filesystem::path> development_source_dir() {
#ifdef CORVANTIS_BACKEND_SOURCE_DIR
  return std::filesystem::path(CORVANTIS_BACKEND_SOURCE_DIR);
#else
  return std::nullopt;
#endif
}

}  // namespace corvantis::integrations
