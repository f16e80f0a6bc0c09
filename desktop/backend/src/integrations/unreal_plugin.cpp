#include "integrations/unreal_plugin.h"

namespace corvantis::integrations {

Outcome install_unreal_plugin(shell::AppHandle&, const std::string&) {
  return unavailable("install_unreal_plugin");
}
Outcome build_unreal_plugin(shell::AppHandle&, const std::string&) {
  return unavailable("build_unreal_plugin");
}

}  // namespace corvantis::integrations
