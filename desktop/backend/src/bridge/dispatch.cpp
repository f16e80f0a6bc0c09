#include "bridge/dispatch.h"

#include <algorithm>

namespace corvantis::bridge {

const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = {
      // app commands
      "get_client_context", "get_mcp_host_port", "mcp_host_request", "get_bundled_mcp_runtime", "setup_revit_bridge",
      "revit_bridge_status", "revit_autodesk_status", "install_revit_autodesk", "open_installed_apps_settings",
      "setup_blender_bridge", "install_unreal_plugin", "build_unreal_plugin", "read_auth_session",
      "write_auth_session", "clear_auth_session", "claude_key_status", "claude_key_hint", "claude_key_get",
      "claude_key_set", "claude_key_clear",
      // desktop runtime
      "save_local_report", "set_keep_in_tray",
      // local execution
      "list_dir", "read_file", "write_file", "write_bytes", "run_command", "open_path", "open_url", "launch_app",
      // local tools
      "find_files", "search_text", "read_file_lines", "edit_file", "shell_run", "shell_start", "shell_output",
      "shell_stop", "undo_snapshot", "undo_turn", "undo_count",
      // window looks
      "set_window_vibrancy", "set_window_orb_clip", "set_window_hud_clip", "set_window_hud_frame"};
  return names;
}

void dispatch_command(shell::AppHandle&, shell::Invocation inv, std::shared_ptr<shell::Responder> reply) {
  const auto& names = command_names();
  if (std::find(names.begin(), names.end(), inv.command) == names.end())
    return reply->reject("unknown command " + inv.command);
  reply->reject("command " + inv.command + " is not available in this build");
}

}  // namespace corvantis::bridge
