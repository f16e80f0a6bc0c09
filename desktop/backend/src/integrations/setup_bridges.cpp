#include "integrations/setup_bridges.h"

namespace corvantis::integrations {

Outcome get_bundled_mcp_runtime(shell::AppHandle&) { return unavailable("get_bundled_mcp_runtime"); }
Outcome open_installed_apps_settings(shell::AppHandle&) {
  return unavailable("open_installed_apps_settings");
}
Outcome setup_blender_bridge(shell::AppHandle&) { return unavailable("setup_blender_bridge"); }
Outcome run_bridge_script(shell::AppHandle&, const std::string& script, const std::string& action) {
  if (script == "setup-revit.ps1")
    return unavailable(action == "install" ? "setup_revit_bridge" : "revit_bridge_status");
  return unavailable(action == "install" ? "install_revit_autodesk" : "revit_autodesk_status");
}

}  // namespace corvantis::integrations
