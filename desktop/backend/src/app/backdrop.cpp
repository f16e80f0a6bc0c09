#include "app/backdrop.h"

namespace corvantis::app {

void apply_acrylic(shell::Window& window, Rgba tint) {
  if (window.native_handle_kind() != shell::NativeHandleKind::Win32) return;
  if (!window.native_handle_ready()) return;
  if (shell::WindowEffects* effects = window.effects()) {
    auto ignored = effects->apply_acrylic(tint.r, tint.g, tint.b, tint.a);
    (void)ignored;
  }
}

}  // namespace corvantis::app
