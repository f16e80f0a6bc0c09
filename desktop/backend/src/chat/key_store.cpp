#include "chat/key_store.h"

namespace corvantis::chat {

Outcome claude_key_status() { return unavailable("claude_key_status"); }
Outcome claude_key_get() { return unavailable("claude_key_get"); }
Outcome claude_key_set(const std::string&) { return unavailable("claude_key_set"); }
Outcome claude_key_clear() { return unavailable("claude_key_clear"); }
Outcome claude_key_hint() { return unavailable("claude_key_hint"); }

}  // namespace corvantis::chat
