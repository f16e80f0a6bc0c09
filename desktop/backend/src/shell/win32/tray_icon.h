#pragma once
// A notification-area icon of the Windows backend: Shell_NotifyIconW with a hidden window of its own that
// receives the icon's pointer messages and the menu's choices. The menu opens on the right button (and on
// the left one only when the configuration asks); every pointer message also reaches the event handler.
#include <windows.h>
// (the shell header needs the base one first)
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/shell.h"

namespace corvantis::shell::win32 {

class TrayIcon {
 public:
  using EventHandler = std::function<void(const TrayEvent&)>;
  using MenuHandler = std::function<void(const std::string& item_id)>;

  // Puts the icon into the notification area; the system's error text when it refuses. `icon` may be
  // null (no image); it stays the caller's.
  static Result<std::unique_ptr<TrayIcon>> add(const TrayIconConfig& config, HICON icon,
                                               EventHandler on_event, MenuHandler on_menu);
  // Takes the icon out of the notification area.
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The hidden window the icon reports to, and the message it reports with (for tests).
  HWND message_window() const { return window_; }
  static constexpr UINT kCallbackMessage = WM_APP + 1;
  // The menu command of an item, by its position.
  static constexpr UINT kFirstCommand = 1000;

 private:
  TrayIcon() = default;
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void pointer(UINT mouse_message);
  void show_menu();

  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  NOTIFYICONDATAW data_{};
  bool added_ = false;
  bool menu_on_left_click_ = false;
  std::vector<std::string> item_ids_;
  EventHandler on_event_;
  MenuHandler on_menu_;
};

// An icon made from 32-bit RGBA pixels, rows from the top (the program's default window icon); null when
// the system refuses. The caller destroys it with DestroyIcon.
HICON icon_from_rgba(const std::uint8_t* rgba, int width, int height);

}  // namespace corvantis::shell::win32
