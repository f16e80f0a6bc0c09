#pragma once
// The user's own provider key, kept in the system's credential store.
#include <string>

#include "bridge/outcome.h"

namespace corvantis::chat {

Outcome claude_key_status();
Outcome claude_key_get();
Outcome claude_key_set(const std::string& key);
Outcome claude_key_clear();
Outcome claude_key_hint();

}  // namespace corvantis::chat
