#pragma once
#include "shell/builder.h"

namespace corvantis::app {
// The configuration record, the window grants and the embedded assets, as the shell takes them.
shell::Context build_context();
}  // namespace corvantis::app
