#include "bridge/dispatch.h"

#include "account/commands.h"
#include "agent/commands.h"
#include "app/commands.h"
#include "bridge/command_table.h"
#include "chat/commands.h"
#include "integrations/commands.h"
#include "os/credential_store.h"
#include "rich/commands.h"
#include "unreal/commands.h"

namespace corvantis::bridge {

// Each subsystem adds the commands it declares in its own folder.
const std::vector<CommandRow>& command_rows() {
  static const std::vector<CommandRow> rows = [] {
    CommandTable table;
    agent::add_commands(table);
    rich::add_commands(table);
    chat::add_commands(table);
    account::add_commands(table);
    integrations::add_commands(table);
    unreal::add_commands(table);
    app::add_commands(table);
    return table.rows();
  }();
  return rows;
}

std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const auto& row : command_rows()) names.emplace_back(row.name);
  return names;
}

void wipe_texts(Json& value) {
  if (value.is_string()) return os::wipe_secret(value.get_ref<std::string&>());
  if (value.is_structured())
    for (Json& member : value) wipe_texts(member);
}

bool command_carries_secret(std::string_view name) {
  for (const auto& row : command_rows())
    if (row.name == name) return row.carries_secret;
  return false;
}

bool dispatch_command(shell::AppHandle& app, shell::Invocation inv, std::shared_ptr<shell::Responder> reply) {
  for (const auto& row : command_rows()) {
    if (row.name.size() != inv.command.size() || row.name != inv.command) continue;
    row.run(row, Call{app, std::move(inv), std::move(reply)});
    return true;
  }
  return false;
}

}  // namespace corvantis::bridge
