#pragma once
// The two process-wide flags shared by the windows, the tray and the commands. Neither is stored
// between runs.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace corvantis::app {

struct WindowVibrancyState {
  static constexpr const char* kStateName = "WindowVibrancyState";
  explicit WindowVibrancyState(bool on) : value(on) {}
  bool get() {
    std::lock_guard lock(mutex);
    return value;
  }
  void set(bool on) {
    std::lock_guard lock(mutex);
    value = on;
  }
  std::mutex mutex;
  bool value;
};

// Lives in the desktop-runtime part of the program: closing the main window only hides it while set.
struct KeepInTray {
  static constexpr const char* kStateName = "KeepInTray";
  explicit KeepInTray(bool on) : value(on) {}
  std::atomic<bool> value;
};

struct Rgba {
  std::uint8_t r, g, b, a;
};
inline constexpr Rgba kAcrylicTint{0, 0, 0, 180};

}  // namespace corvantis::app
