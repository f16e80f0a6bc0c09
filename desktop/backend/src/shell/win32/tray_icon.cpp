#include "shell/win32/tray_icon.h"

#include <atomic>

#include "os/error_text.h"
#include "os/win/wide.h"

namespace corvantis::shell::win32 {
namespace {

const wchar_t* tray_class_name() {
  static const wchar_t* name = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window once it is ours
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CorvantisTrayWindow";
    RegisterClassExW(&wc);
    return L"CorvantisTrayWindow";
  }();
  return name;
}

Failure last_error() { return fail(os::error_text(static_cast<int>(GetLastError())), os::kOsError); }

}  // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::add(const TrayIconConfig& config, HICON icon,
                                                EventHandler on_event, MenuHandler on_menu) {
  std::unique_ptr<TrayIcon> tray(new TrayIcon());
  tray->on_event_ = std::move(on_event);
  tray->on_menu_ = std::move(on_menu);
  tray->menu_on_left_click_ = config.menu_on_left_click;
  tray->window_ = CreateWindowExW(0, tray_class_name(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  if (!tray->window_) return last_error();
  SetWindowLongPtrW(tray->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tray.get()));
  SetWindowLongPtrW(tray->window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TrayIcon::procedure));

  tray->menu_ = CreatePopupMenu();
  if (!tray->menu_) return last_error();
  for (const auto& item : config.menu) {
    // A '&' in a label would mark a mnemonic instead of showing itself.
    std::wstring text;
    for (wchar_t c : os::win::to_wide(item.text)) {
      text.push_back(c);
      if (c == L'&') text.push_back(L'&');
    }
    UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
    if (!AppendMenuW(tray->menu_, flags, kFirstCommand + tray->item_ids_.size(), text.c_str()))
      return last_error();
    tray->item_ids_.push_back(item.id);
  }

  static std::atomic<UINT> next_id{1};
  auto& d = tray->data_;
  d.cbSize = sizeof d;
  d.hWnd = tray->window_;
  d.uID = next_id.fetch_add(1);
  d.uFlags = NIF_MESSAGE | NIF_TIP | (icon ? NIF_ICON : 0);
  d.uCallbackMessage = kCallbackMessage;
  d.hIcon = icon;
  std::wstring tip = os::win::to_wide(config.tooltip);
  tip.resize(std::min<std::size_t>(tip.size(), std::size(d.szTip) - 1));
  std::copy(tip.begin(), tip.end(), d.szTip);
  if (!Shell_NotifyIconW(NIM_ADD, &d)) {
    DWORD code = GetLastError();
    return fail(os::error_text(static_cast<int>(code ? code : ERROR_NOT_SUPPORTED)), os::kOsError);
  }
  tray->added_ = true;
  return tray;
}

TrayIcon::~TrayIcon() {
  if (added_) Shell_NotifyIconW(NIM_DELETE, &data_);
  if (menu_) DestroyMenu(menu_);
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

LRESULT CALLBACK TrayIcon::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && message == kCallbackMessage) {
    self->pointer(LOWORD(lparam));
    return 0;
  }
  if (self && message == WM_COMMAND && HIWORD(wparam) == 0) {
    UINT command = LOWORD(wparam);
    if (command >= kFirstCommand && command - kFirstCommand < self->item_ids_.size()) {
      auto handler = self->on_menu_;  // the handler may remove this icon
      std::string id = self->item_ids_[command - kFirstCommand];
      if (handler) handler(id);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void TrayIcon::pointer(UINT mouse_message) {
  using K = TrayEvent::Kind;
  using B = TrayEvent::Button;
  using S = TrayEvent::ButtonState;
  struct Row {
    UINT message;
    TrayEvent event;
  };
  static const Row rows[] = {
      {WM_LBUTTONDOWN, {K::Click, B::Left, S::Down}},
      {WM_LBUTTONUP, {K::Click, B::Left, S::Up}},
      {WM_RBUTTONDOWN, {K::Click, B::Right, S::Down}},
      {WM_RBUTTONUP, {K::Click, B::Right, S::Up}},
      {WM_MBUTTONDOWN, {K::Click, B::Middle, S::Down}},
      {WM_MBUTTONUP, {K::Click, B::Middle, S::Up}},
      {WM_LBUTTONDBLCLK, {K::DoubleClick, B::Left, S::Down}},
      {WM_RBUTTONDBLCLK, {K::DoubleClick, B::Right, S::Down}},
      {WM_MOUSEMOVE, {K::Move, B::Other, S::Up}},
  };
  for (const auto& row : rows) {
    if (row.message != mouse_message) continue;
    auto handler = on_event_;
    if (handler) handler(row.event);
    // The menu opens as the button comes up: the right one always, the left one when asked.
    if (mouse_message == WM_RBUTTONUP || (mouse_message == WM_LBUTTONUP && menu_on_left_click_)) show_menu();
    return;
  }
}

void TrayIcon::show_menu() {
  POINT at;
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only while its owner is the foreground window.
  SetForegroundWindow(window_);
  TrackPopupMenu(menu_, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, 0, window_, nullptr);
  PostMessageW(window_, WM_NULL, 0, 0);
}

HICON icon_from_rgba(const std::uint8_t* rgba, int width, int height) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = width;
  header.bV5Height = -height;  // rows from the top
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP color =
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (int i = 0; i < width * height; ++i) {  // RGBA to the bitmap's BGRA
    out[4 * i + 0] = rgba[4 * i + 2];
    out[4 * i + 1] = rgba[4 * i + 1];
    out[4 * i + 2] = rgba[4 * i + 0];
    out[4 * i + 3] = rgba[4 * i + 3];
  }
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  DeleteObject(color);
  if (mask) DeleteObject(mask);
  return icon;
}

}  // namespace corvantis::shell::win32
