#include "app/backdrop.h"

namespace corvantis::app {

void apply_acrylic(shell::Window& window, Rgba) {
  if (window.native_handle_kind() != shell::NativeHandleKind::Win32) return;
  // The Win32 backend applies the system backdrop here.
}

}  // namespace corvantis::app
