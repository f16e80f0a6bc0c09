#pragma once
// The Windows backend's top-level window: the program's window class, its message loop and the mapping of
// window messages to the shell's window events. The web view is hosted inside this window's client area.
#include <windows.h>

#include <functional>
#include <memory>

#include "base/result.h"
#include "shell/shell.h"

namespace corvantis::shell::win32 {

class NativeWindow {
 public:
  // Creates the window hidden; `config.visible` is applied by the caller once the content is ready.
  static Result<std::unique_ptr<NativeWindow>> create(const WindowConfig& config);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  // Null once the window is gone.
  WindowRegions* regions();
  WindowEffects* effects();

  void show();
  void hide();
  void focus();
  void unminimize();
  // Asks to close, as the close button does: the handler may keep the window open.
  void close();
  bool is_visible() const;
  bool is_minimized() const;
  void set_position(int x, int y);
  void set_size(int width, int height);
  void start_dragging();
  void on_event(std::function<void(const WindowEvent&)> handler);

 private:
  NativeWindow() = default;
  friend const wchar_t* window_class_name();
  static WNDPROC procedure_for_class();
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void deliver(WindowEventKind kind, bool* prevent_close = nullptr);

  HWND hwnd_ = nullptr;
  std::function<void(const WindowEvent&)> handler_;
  std::unique_ptr<WindowRegions> regions_;
  std::unique_ptr<WindowEffects> effects_;
};

// The window class of the program's windows, registered on first use.
const wchar_t* window_class_name();

// Runs this thread's message loop until WM_QUIT; its exit code.
int run_message_loop();
// Handles the messages already waiting, without blocking.
void pump_messages();

}  // namespace corvantis::shell::win32
