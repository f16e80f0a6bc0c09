#include "chat/key_store.h"

namespace corvantis::chat {

Outcome claude_key_status() { return Outcome::unavailable("claude_key_status"); }
Outcome claude_key_get() { return Outcome::unavailable("claude_key_get"); }
Outcome claude_key_set(const std::string&) { return Outcome::unavailable("claude_key_set"); }
Outcome claude_key_clear() { return Outcome::unavailable("claude_key_clear"); }
Outcome claude_key_hint() { return Outcome::unavailable("claude_key_hint"); }

}  // namespace corvantis::chat
