#include "bridge/dispatch.h"

#include <exception>

#include "account/session.h"
#include "agent/file_commands.h"
#include "agent/launch.h"
#include "agent/line_editor.h"
#include "agent/search.h"
#include "agent/shell_runner.h"
#include "agent/undo_store.h"
#include "app/states.h"
#include "app/window_commands.h"
#include "bridge/args.h"
#include "bridge/command_shapes.h"
#include "chat/client_context.h"
#include "chat/key_store.h"
#include "integrations/mcp_client.h"
#include "integrations/setup_bridges.h"
#include "integrations/unreal_plugin.h"
#include "rich/write_bytes.h"

namespace corvantis::bridge {
namespace {

#define READ_OR_FAIL \
  if (args.failed()) return Outcome::fail(args.error())

using Runner = void (*)(Call&&);

struct Command {
  std::string_view name;
  Runner run;
};

const Command kCommands[] = {
    // Local execution.
    {"list_dir", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader& args) {
       auto path = args.text("path"); READ_OR_FAIL; return agent::list_dir(path); }); }},
    {"read_file", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader& args) {
       auto path = args.text("path"); auto max = args.optional_u64("maxBytes"); READ_OR_FAIL;
       return agent::read_file(path, max); }); }},
    {"write_file", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader& args) {
       auto path = args.text("path"); auto content = args.text("content"); READ_OR_FAIL;
       return agent::write_file(path, content); }); }},
    {"write_bytes", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader& args) {
       auto path = args.text("path"); auto data = args.text("contentsBase64"); READ_OR_FAIL;
       return rich::write_bytes(path, data); }); }},
    {"run_command", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader& args) {
       auto command = args.text("command"); auto cwd = args.optional_text("cwd");
       auto timeout = args.optional_u64("timeoutSecs"); READ_OR_FAIL;
       return agent::run_command(command, cwd, timeout); }); }},
    {"open_path", [](Call&& c) { shell::AppHandle& app = c.app; on_window_thread(std::move(c), [&app](ArgReader& args) {
       auto path = args.text("path"); auto with = args.optional_text("app"); READ_OR_FAIL;
       return agent::open_path(app, path, with); }); }},
    {"open_url", [](Call&& c) { shell::AppHandle& app = c.app; on_window_thread(std::move(c), [&app](ArgReader& args) {
       auto url = args.text("url"); READ_OR_FAIL; return agent::open_url(app, url); }); }},
    {"launch_app", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader& args) {
       auto name = args.text("name"); auto target = args.optional_text("target"); READ_OR_FAIL;
       return agent::launch_app(name, target); }); }},
    // Application commands.
    {"get_mcp_host_port", [](Call&& c) { shell::AppHandle& app = c.app;
       on_window_thread(std::move(c), [&app](ArgReader&) { return integrations::get_mcp_host_port(app); }); }},
    {"get_bundled_mcp_runtime", [](Call&& c) { shell::AppHandle& app = c.app;
       on_window_thread(std::move(c), [&app](ArgReader&) { return integrations::get_bundled_mcp_runtime(app); }); }},
    {"open_installed_apps_settings", [](Call&& c) { shell::AppHandle& app = c.app;
       on_window_thread(std::move(c), [&app](ArgReader&) { return integrations::open_installed_apps_settings(app); }); }},
    {"get_client_context", [](Call&& c) {
       on_window_thread(std::move(c), [](ArgReader&) { return chat::get_client_context(); }); }},
    {"read_auth_session", [](Call&& c) { shell::AppHandle& app = c.app;
       on_window_thread(std::move(c), [&app](ArgReader&) { return account::read_auth_session(app); }); }},
    {"write_auth_session", [](Call&& c) { shell::AppHandle& app = c.app; on_window_thread(std::move(c), [&app](ArgReader& args) {
       auto entries = args.text_map("entries"); READ_OR_FAIL; return account::write_auth_session(app, entries); }); }},
    {"clear_auth_session", [](Call&& c) { shell::AppHandle& app = c.app;
       on_window_thread(std::move(c), [&app](ArgReader&) { return account::clear_auth_session(app); }); }},
    {"claude_key_status", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader&) { return chat::claude_key_status(); }); }},
    {"claude_key_get", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader&) { return chat::claude_key_get(); }); }},
    {"claude_key_set", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader& args) {
       auto key = args.text("key"); READ_OR_FAIL; return chat::claude_key_set(key); }); }},
    {"claude_key_clear", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader&) { return chat::claude_key_clear(); }); }},
    {"claude_key_hint", [](Call&& c) { on_window_thread(std::move(c), [](ArgReader&) { return chat::claude_key_hint(); }); }},
    {"mcp_host_request", [](Call&& c) { shell::AppHandle& app = c.app;
       as_blocking_task(std::move(c), JoinFailure::described("mcp-host request failed: "), [&app](ArgReader& args) {
         auto path = args.text("path"); auto body = args.optional_text("body");
         return std::function<Outcome()>([&app, path, body] { return integrations::mcp_host_request(app, path, body); }); }); }},
    {"setup_blender_bridge", [](Call&& c) { shell::AppHandle& app = c.app;
       as_blocking_task(std::move(c), "setup_failed", [&app](ArgReader&) {
         return std::function<Outcome()>([&app] { return integrations::setup_blender_bridge(app); }); }); }},
    {"setup_revit_bridge", [](Call&& c) { shell::AppHandle& app = c.app;
       as_blocking_task(std::move(c), "setup_failed", [&app](ArgReader&) {
         return std::function<Outcome()>([&app] { return integrations::run_bridge_script(app, "setup-revit.ps1", "install"); }); }); }},
    {"revit_bridge_status", [](Call&& c) { shell::AppHandle& app = c.app;
       as_blocking_task(std::move(c), "setup_failed", [&app](ArgReader&) {
         return std::function<Outcome()>([&app] { return integrations::run_bridge_script(app, "setup-revit.ps1", "status"); }); }); }},
    {"revit_autodesk_status", [](Call&& c) { shell::AppHandle& app = c.app;
       as_blocking_task(std::move(c), "setup_failed", [&app](ArgReader&) {
         return std::function<Outcome()>([&app] { return integrations::run_bridge_script(app, "setup-revit-autodesk.ps1", "status"); }); }); }},
    {"install_revit_autodesk", [](Call&& c) { shell::AppHandle& app = c.app;
       as_blocking_task(std::move(c), "setup_failed", [&app](ArgReader&) {
         return std::function<Outcome()>([&app] { return integrations::run_bridge_script(app, "setup-revit-autodesk.ps1", "install"); }); }); }},
    {"install_unreal_plugin", [](Call&& c) { shell::AppHandle& app = c.app;
       as_blocking_task(std::move(c), "unreal_copy_failed", [&app](ArgReader& args) {
         auto project = args.text("projectPath");
         return std::function<Outcome()>([&app, project] { return integrations::install_unreal_plugin(app, project); }); }); }},
    {"build_unreal_plugin", [](Call&& c) { shell::AppHandle& app = c.app;
       as_blocking_task(std::move(c), "unreal_build_failed", [&app](ArgReader& args) {
         auto project = args.text("projectPath");
         return std::function<Outcome()>([&app, project] { return integrations::build_unreal_plugin(app, project); }); }); }},
    // Window looks: they act on the calling window.
    {"set_window_vibrancy", [](Call&& c) { Call& call = c; on_window_thread(std::move(c), [&call](ArgReader& args) {
       auto enabled = args.boolean("enabled"); READ_OR_FAIL;
       shell::Window* w = calling_window(call); if (!w) return no_window(call);
       return app::set_window_vibrancy(*w, call.app.state().get<app::WindowVibrancyState>(), enabled); }); }},
    {"set_window_orb_clip", [](Call&& c) { Call& call = c; on_window_thread(std::move(c), [&call](ArgReader& args) {
       auto enabled = args.boolean("enabled"); auto size = args.u32("size"); READ_OR_FAIL;
       shell::Window* w = calling_window(call); if (!w) return no_window(call);
       return app::set_window_orb_clip(*w, enabled, size); }); }},
    {"set_window_hud_clip", [](Call&& c) { Call& call = c; on_window_thread(std::move(c), [&call](ArgReader& args) {
       auto regions = args.hud_regions("regions"); READ_OR_FAIL;
       shell::Window* w = calling_window(call); if (!w) return no_window(call);
       return app::set_window_hud_clip(*w, regions); }); }},
    {"set_window_hud_frame", [](Call&& c) { Call& call = c; on_window_thread(std::move(c), [&call](ArgReader& args) {
       auto extend = args.boolean("extend"); READ_OR_FAIL;
       shell::Window* w = calling_window(call); if (!w) return no_window(call);
       return app::set_window_hud_frame(*w, extend); }); }},
    // Desktop runtime.
    {"save_local_report", [](Call&& c) { shell::AppHandle& app = c.app; on_window_thread(std::move(c), [&app](ArgReader& args) {
       auto name = args.text("fileName"); auto data = args.text("contentsBase64"); READ_OR_FAIL;
       return account::save_local_report(app, name, data); }); }},
    {"set_keep_in_tray", [](Call&& c) { shell::AppHandle& app = c.app; on_window_thread(std::move(c), [&app](ArgReader& args) {
       auto enabled = args.boolean("enabled"); auto open = args.text("openLabel"); auto quit = args.text("quitLabel");
       auto tooltip = args.text("tooltip"); READ_OR_FAIL;
       return app::set_keep_in_tray(app, enabled, open, quit, tooltip); }); }},
    // Local tools: tasks on the worker pool.
    {"find_files", [](Call&& c) { as_task(std::move(c), [](ArgReader& args) {
       auto root = args.text("root"); auto pattern = args.text("pattern"); auto max = args.optional_u64("maxResults");
       READ_OR_FAIL; return agent::find_files(root, pattern, max); }); }},
    {"search_text", [](Call&& c) { as_task(std::move(c), [](ArgReader& args) {
       auto root = args.text("root"); auto query = args.text("query"); auto pattern = args.optional_text("filePattern");
       auto cs = args.optional_boolean("caseSensitive"); auto max = args.optional_u64("maxResults");
       READ_OR_FAIL; return agent::search_text(root, query, pattern, cs, max); }); }},
    {"read_file_lines", [](Call&& c) { as_task(std::move(c), [](ArgReader& args) {
       auto path = args.text("path"); auto offset = args.optional_u64("offset"); auto limit = args.optional_u64("limit");
       READ_OR_FAIL; return agent::read_file_lines(path, offset, limit); }); }},
    {"edit_file", [](Call&& c) { as_task(std::move(c), [](ArgReader& args) {
       auto path = args.text("path"); auto old_text = args.text("oldText"); auto new_text = args.text("newText");
       auto all = args.optional_boolean("replaceAll"); READ_OR_FAIL;
       return agent::edit_file(path, old_text, new_text, all); }); }},
    {"shell_run", [](Call&& c) { as_task(std::move(c), [](ArgReader& args) {
       auto command = args.text("command"); auto cwd = args.optional_text("cwd");
       auto timeout = args.optional_u64("timeoutSecs"); READ_OR_FAIL; return agent::shell_run(command, cwd, timeout); }); }},
    {"shell_start", [](Call&& c) { as_task(std::move(c), [](ArgReader& args) {
       auto command = args.text("command"); auto cwd = args.optional_text("cwd"); READ_OR_FAIL;
       return agent::shell_start(command, cwd); }); }},
    {"shell_output", [](Call&& c) { as_task(std::move(c), [](ArgReader& args) {
       auto handle = args.text("handle"); READ_OR_FAIL; return agent::shell_output(handle); }); }},
    {"shell_stop", [](Call&& c) { as_task(std::move(c), [](ArgReader& args) {
       auto handle = args.text("handle"); READ_OR_FAIL; return agent::shell_stop(handle); }); }},
    {"undo_snapshot", [](Call&& c) { shell::AppHandle& app = c.app; as_task(std::move(c), [&app](ArgReader& args) {
       auto turn = args.text("turnId"); auto path = args.text("path"); READ_OR_FAIL;
       return agent::undo_snapshot(app, turn, path); }); }},
    {"undo_count", [](Call&& c) { shell::AppHandle& app = c.app; as_task(std::move(c), [&app](ArgReader& args) {
       auto turn = args.text("turnId"); READ_OR_FAIL; return agent::undo_count(app, turn); }); }},
    {"undo_turn", [](Call&& c) { shell::AppHandle& app = c.app; as_task(std::move(c), [&app](ArgReader& args) {
       auto turn = args.text("turnId"); READ_OR_FAIL; return agent::undo_turn(app, turn); }); }},
};

}  // namespace

std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const auto& c : kCommands) names.emplace_back(c.name);
  return names;
}

bool dispatch_command(shell::AppHandle& app, shell::Invocation inv, std::shared_ptr<shell::Responder> reply) {
  for (const auto& c : kCommands) {
    if (c.name.size() != inv.command.size() || c.name != inv.command) continue;
    c.run(Call{app, std::move(inv), std::move(reply)});
    return true;
  }
  return false;
}

}  // namespace corvantis::bridge
