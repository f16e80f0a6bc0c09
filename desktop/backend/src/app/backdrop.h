#pragma once
#include "app/states.h"
#include "shell/shell.h"

namespace corvantis::app {

// Applies the acrylic backdrop behind the window. Only native Win32 windows have one; on other
// platforms and on any failure the window keeps its plain background.
void apply_acrylic(shell::Window& window, Rgba tint);

}  // namespace corvantis::app
