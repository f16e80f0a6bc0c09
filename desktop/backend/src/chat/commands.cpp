#include "chat/commands.h"

#include "chat/client_context.h"
#include "chat/key_store.h"
#include "os/credential_store.h"

namespace corvantis::chat {
namespace {

using bridge::Caller;

constexpr std::string_view kAppCommands = "allow-app-commands";

struct GetClientContext {
  Outcome run(const Caller&) const { return get_client_context(); }
};

struct ClaudeKeyStatus {
  Outcome run(const Caller&) const { return claude_key_status(); }
};

struct ClaudeKeyGet {
  Outcome run(const Caller&) const { return claude_key_get(); }
};

struct ClaudeKeySet {
  std::string key;
  ~ClaudeKeySet() { os::wipe_secret(key); }
  static ClaudeKeySet read(bridge::ArgReader& a) { return {a.secret_text("key")}; }
  Outcome run(const Caller&) const { return claude_key_set(key); }
};

struct ClaudeKeyClear {
  Outcome run(const Caller&) const { return claude_key_clear(); }
};

struct ClaudeKeyHint {
  Outcome run(const Caller&) const { return claude_key_hint(); }
};

}  // namespace

void add_commands(bridge::CommandTable& table) {
  using bridge::window_command;
  table.add(window_command<GetClientContext>("get_client_context", kAppCommands));
  table.add(window_command<ClaudeKeyStatus>("claude_key_status", kAppCommands));
  table.add(bridge::carrying_secret(window_command<ClaudeKeyGet>("claude_key_get", kAppCommands)));
  table.add(bridge::carrying_secret(window_command<ClaudeKeySet>("claude_key_set", kAppCommands)));
  table.add(window_command<ClaudeKeyClear>("claude_key_clear", kAppCommands));
  table.add(window_command<ClaudeKeyHint>("claude_key_hint", kAppCommands));
}

}  // namespace corvantis::chat
