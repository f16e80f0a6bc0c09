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
  using bridge::worker_command;
  table.add(window_command<GetClientContext>("get_client_context", kAppCommands));
  // The credential store may wait on another process (the Secret Service over D-Bus, for seconds when it
  // has to be started or never answers): off the window thread, so the windows keep drawing meanwhile.
  table.add(worker_command<ClaudeKeyStatus>("claude_key_status", kAppCommands));
  table.add(bridge::carrying_secret(worker_command<ClaudeKeyGet>("claude_key_get", kAppCommands)));
  table.add(bridge::carrying_secret(worker_command<ClaudeKeySet>("claude_key_set", kAppCommands)));
  table.add(worker_command<ClaudeKeyClear>("claude_key_clear", kAppCommands));
  table.add(worker_command<ClaudeKeyHint>("claude_key_hint", kAppCommands));
}

}  // namespace corvantis::chat
