#include "shell/win32/native_window.h"

#include "os/error_text.h"
#include "os/win/wide.h"
#include "shell/win32/window_effects.h"

namespace corvantis::shell::win32 {
namespace {

DWORD style_of(const WindowConfig& config) {
  if (!config.decorations) return WS_POPUP | WS_CLIPCHILDREN;
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
  if (config.closable) style |= WS_SYSMENU;
  if (config.resizable) style |= WS_THICKFRAME;
  if (config.maximizable && config.resizable) style |= WS_MAXIMIZEBOX;
  if (config.minimizable) style |= WS_MINIMIZEBOX;
  return style;
}

DWORD ex_style_of(const WindowConfig& config) {
  DWORD ex = 0;
  if (config.always_on_top) ex |= WS_EX_TOPMOST;
  if (config.skip_taskbar)
    ex |= WS_EX_TOOLWINDOW;
  else
    ex |= WS_EX_APPWINDOW;
  if (!config.focusable) ex |= WS_EX_NOACTIVATE;
  return ex;
}

}  // namespace

const wchar_t* window_class_name() {
  static const wchar_t* name = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = NativeWindow::procedure_for_class();
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"CorvantisWindow";
    RegisterClassExW(&wc);
    return L"CorvantisWindow";
  }();
  return name;
}

Result<std::unique_ptr<NativeWindow>> NativeWindow::create(const WindowConfig& config) {
  std::unique_ptr<NativeWindow> window(new NativeWindow());
  // The size asked for is the client area's; the frame comes around it.
  RECT rect{0, 0, config.width, config.height};
  AdjustWindowRectEx(&rect, style_of(config), FALSE, ex_style_of(config));
  int x = config.x.value_or(CW_USEDEFAULT), y = config.y.value_or(CW_USEDEFAULT);
  std::wstring title = os::win::to_wide(config.title);
  HWND hwnd = CreateWindowExW(ex_style_of(config), window_class_name(), title.c_str(), style_of(config), x, y,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), window.get());
  if (!hwnd) return fail(os::error_text(static_cast<int>(GetLastError())), os::kOsError);
  window->regions_ = make_window_regions(hwnd);
  window->effects_ = make_window_effects(hwnd);
  return window;
}

NativeWindow::~NativeWindow() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

WNDPROC NativeWindow::procedure_for_class() { return &NativeWindow::procedure; }

LRESULT CALLBACK NativeWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<NativeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_CLOSE: {
      bool prevent = false;
      self->deliver(WindowEventKind::CloseRequested, &prevent);
      if (!prevent) DestroyWindow(hwnd);
      return 0;
    }
    case WM_DESTROY:
      // The handle is gone from here on: nothing may reach it through this object any more.
      self->regions_.reset();
      self->effects_.reset();
      self->hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      self->deliver(WindowEventKind::Destroyed);
      return 0;
    case WM_SETFOCUS:
      self->deliver(WindowEventKind::Focused);
      break;
    case WM_KILLFOCUS:
      self->deliver(WindowEventKind::Unfocused);
      break;
    case WM_MOVE:
      self->deliver(WindowEventKind::Moved);
      break;
    case WM_SIZE:
      self->deliver(WindowEventKind::Resized);
      break;
    case WM_DPICHANGED: {
      self->deliver(WindowEventKind::ScaleChanged);
      // The system's suggestion keeps the window the same size to the eye on the new monitor.
      const RECT* r = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void NativeWindow::deliver(WindowEventKind kind, bool* prevent_close) {
  auto handler = handler_;  // the handler may replace itself
  if (handler) handler(WindowEvent{kind, prevent_close});
}

WindowRegions* NativeWindow::regions() { return regions_.get(); }
WindowEffects* NativeWindow::effects() { return effects_.get(); }

void NativeWindow::show() {
  if (hwnd_) ShowWindow(hwnd_, SW_SHOW);
}
void NativeWindow::hide() {
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}
void NativeWindow::focus() {
  if (!hwnd_) return;
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
}
void NativeWindow::unminimize() {
  if (hwnd_ && IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
}
void NativeWindow::close() {
  if (hwnd_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}
bool NativeWindow::is_visible() const { return hwnd_ && IsWindowVisible(hwnd_); }
bool NativeWindow::is_minimized() const { return hwnd_ && IsIconic(hwnd_); }
void NativeWindow::set_position(int x, int y) {
  if (hwnd_) SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void NativeWindow::set_size(int width, int height) {
  if (hwnd_) SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void NativeWindow::start_dragging() {
  if (!hwnd_) return;
  // The system's own move loop, as if the title bar had been pressed.
  ReleaseCapture();
  SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}
void NativeWindow::on_event(std::function<void(const WindowEvent&)> handler) {
  handler_ = std::move(handler);
}

int run_message_loop() {
  MSG msg;
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for the loop that owns the thread
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace corvantis::shell::win32
