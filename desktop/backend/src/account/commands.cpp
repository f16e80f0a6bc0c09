#include "account/commands.h"

#include "account/session.h"

namespace corvantis::account {
namespace {

using bridge::Caller;

constexpr std::string_view kAppCommands = "allow-app-commands";

struct ReadAuthSession {
  Outcome run(const Caller& c) const { return read_auth_session(c.app); }
};

struct WriteAuthSession {
  std::map<std::string, std::string> entries;
  static WriteAuthSession read(bridge::ArgReader& a) { return {a.text_map("entries")}; }
  Outcome run(const Caller& c) const { return write_auth_session(c.app, entries); }
};

struct ClearAuthSession {
  Outcome run(const Caller& c) const { return clear_auth_session(c.app); }
};

struct SaveLocalReport {
  std::string file_name, contents_base64;
  static SaveLocalReport read(bridge::ArgReader& a) { return {a.text("fileName"), a.text("contentsBase64")}; }
  Outcome run(const Caller& c) const { return save_local_report(c.app, file_name, contents_base64); }
};

}  // namespace

void add_commands(bridge::CommandTable& table) {
  using bridge::window_command;
  table.add(window_command<ReadAuthSession>("read_auth_session", kAppCommands));
  table.add(window_command<WriteAuthSession>("write_auth_session", kAppCommands));
  table.add(window_command<ClearAuthSession>("clear_auth_session", kAppCommands));
  table.add(window_command<SaveLocalReport>("save_local_report", "allow-desktop-runtime"));
}

}  // namespace corvantis::account
