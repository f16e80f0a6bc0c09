// The editor plug-in's install into a user's project and its build there, both on the blocking pool.
#include "unreal/commands.h"

#include "config/app_config.h"
#include "integrations/dev_fallback.h"
#include "integrations/mcp_host.h"
#include "unreal/builder.h"
#include "unreal/installer.h"

namespace corvantis::unreal {
namespace {

using bridge::ArgReader;
using bridge::Caller;

constexpr std::string_view kAppCommands = "allow-app-commands";

PluginShipment program_shipment() {
  return {integrations::default_mcp_host_folders().resource_dir, integrations::development_source_dir()};
}

struct InstallUnrealPlugin {
  std::string project_path;
  static InstallUnrealPlugin read(ArgReader& a) { return {a.text("projectPath")}; }
  Outcome run(const Caller&) const {
    auto shipment = program_shipment();
    auto sources = locate_unreal_plugin_source(shipment);
    if (!sources) return fail(sources.error());
    return install_unreal_plugin(project_path, *sources, locate_unreal_plugin_binaries(shipment),
                                 os::unreal::system_engine_lookups());
  }
};

struct BuildUnrealPlugin {
  std::string project_path;
  static BuildUnrealPlugin read(ArgReader& a) { return {a.text("projectPath")}; }
  Outcome run(const Caller& c) const {
    BuildSettings settings;
    settings.lookups = os::unreal::system_engine_lookups();
    if (auto logs = config::log_dir(); !logs.empty()) settings.log_path = logs / kBuildLogName;
    settings.temp_root = config::cache_dir();
    // Events leave from the window thread, in the order the lines were read.
    shell::AppHandle* app = &c.app;
    settings.emit = [app](const std::string& line) {
      app->post([app, line] { app->emit_all(kBuildEvent, Json{{"line", line}}, ""); });
    };
    return build_unreal_plugin(project_path, settings);
  }
};

}  // namespace

void add_commands(bridge::CommandTable& table) {
  using bridge::blocking_command;
  table.add(
      blocking_command<InstallUnrealPlugin>("install_unreal_plugin", kAppCommands, "unreal_copy_failed"));
  table.add(blocking_command<BuildUnrealPlugin>("build_unreal_plugin", kAppCommands, "unreal_build_failed"));
}

}  // namespace corvantis::unreal
