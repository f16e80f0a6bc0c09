// The Windows backend's window, region, frame, tray and URL-scheme pieces, on real windows under wine.
#include <windows.h>
// (the shell header needs the base one first)
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <vector>

#include "shell/win32/native_window.h"
#include "shell/win32/tray_icon.h"
#include "shell/win32/url_scheme.h"
#include "shell/win32/window_effects.h"

using namespace corvantis;
using namespace corvantis::shell;

namespace {

std::unique_ptr<win32::NativeWindow> open_window(int width, int height) {
  WindowConfig config;
  config.title = "region test";
  config.width = width;
  config.height = height;
  config.decorations = false;
  config.x = 100;
  config.y = 100;
  auto window = win32::NativeWindow::create(config);
  EXPECT_TRUE(window.has_value()) << window.error();
  if (!window) return nullptr;
  (*window)->show();
  win32::pump_messages();
  return std::move(*window);
}

// The region the window has now: which of the points lie inside it.
std::vector<bool> inside(HWND hwnd, const std::vector<POINT>& points) {
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  std::vector<bool> result;
  bool has = GetWindowRgn(hwnd, probe) != ERROR;
  for (const auto& p : points) result.push_back(has && PtInRegion(probe, p.x, p.y));
  DeleteObject(probe);
  return result;
}

struct DwmCall {
  std::string what;
  DWORD attribute = 0;
  DWORD value = 0;
  DWORD size = 0;
  MARGINS margins{};
};
std::vector<DwmCall> g_dwm_calls;
HRESULT g_dwm_answer = S_OK;

HRESULT WINAPI record_extend(HWND, const MARGINS* margins) {
  g_dwm_calls.push_back({"extend", 0, 0, 0, *margins});
  return g_dwm_answer;
}
HRESULT WINAPI record_attribute(HWND, DWORD attribute, LPCVOID value, DWORD size) {
  g_dwm_calls.push_back({"attribute", attribute, *static_cast<const DWORD*>(value), size, {}});
  return g_dwm_answer;
}

}  // namespace

TEST(WinRegions, RoundedRectanglesAndACircleOutlineARealWindow) {
  auto window = open_window(200, 100);
  ASSERT_TRUE(window);
  WindowRegions* regions = window->regions();
  ASSERT_NE(regions, nullptr);
  // A pill of 100 x 40, a square-cornered bar beside it, a circle below: their union.
  WindowRegions::Region base = regions->create_rect(0, 0, 0, 0);
  ASSERT_NE(base, nullptr);
  for (auto part :
       {regions->create_round_rect(0, 0, 100, 40, 40, 40), regions->create_round_rect(120, 0, 200, 40, 0, 0),
        regions->create_ellipse(0, 50, 50, 100)}) {
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(regions->combine_union(base, base, part));
    regions->destroy(part);
  }
  ASSERT_TRUE(regions->set_window_region(base));
  win32::pump_messages();
  std::vector<POINT> points = {
      {50, 20},   // middle of the pill
      {1, 1},     // the pill's rounded corner
      {121, 1},   // the bar's square corner
      {110, 20},  // between pill and bar
      {25, 75},   // centre of the circle
      {2, 52},    // outside the circle, inside its box
      {150, 80},  // nowhere
  };
  EXPECT_EQ(inside(window->hwnd(), points),
            (std::vector<bool>{true, false, true, false, true, false, false}));
  // Removing the outline gives the whole window back.
  EXPECT_TRUE(regions->set_window_region(nullptr));
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(window->hwnd(), probe), ERROR);
  DeleteObject(probe);
}

TEST(WinRegions, ACircleOfOnePixelIsStillARegion) {
  auto window = open_window(50, 50);
  ASSERT_TRUE(window);
  auto circle = window->regions()->create_ellipse(0, 0, 1, 1);
  ASSERT_NE(circle, nullptr);
  EXPECT_TRUE(window->regions()->set_window_region(circle));
}

TEST(WinEffects, FrameAndBackdropReachTheWindowManagerAsAsked) {
  g_dwm_calls.clear();
  g_dwm_answer = S_OK;
  HWND fake = reinterpret_cast<HWND>(0x1234);
  auto effects = win32::make_window_effects(fake, win32::DwmCalls{record_extend, record_attribute});
  EXPECT_TRUE(effects->extend_frame_into_client_area(0, 0, 0, 0).has_value());
  EXPECT_TRUE(effects->set_frame_attribute(34, 0xFFFFFFFE));
  EXPECT_TRUE(effects->set_frame_attribute(33, 1));
  EXPECT_TRUE(effects->apply_acrylic(0, 0, 0, 180).has_value());
  EXPECT_TRUE(effects->clear_acrylic().has_value());
  ASSERT_EQ(g_dwm_calls.size(), 5u);
  EXPECT_EQ(g_dwm_calls[0].what, "extend");
  EXPECT_EQ(g_dwm_calls[0].margins.cxLeftWidth, 0);
  EXPECT_EQ(g_dwm_calls[0].margins.cyBottomHeight, 0);
  struct Expected {
    DWORD attribute, value;
  } expected[] = {{34, 0xFFFFFFFE}, {33, 1}, {38, 3}, {38, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_dwm_calls[i + 1].attribute, expected[i].attribute) << i;
    EXPECT_EQ(g_dwm_calls[i + 1].value, expected[i].value) << i;
    EXPECT_EQ(g_dwm_calls[i + 1].size, 4u) << i;
  }
  // A refusal: the frame call fails with the system's text; an attribute only answers false.
  g_dwm_answer = E_INVALIDARG;
  auto refused = effects->extend_frame_into_client_area(0, 0, 0, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().text, testing::HasSubstr("(os error -2147024809)"));
  EXPECT_FALSE(effects->set_frame_attribute(34, 0xFFFFFFFF));
  EXPECT_FALSE(effects->apply_acrylic(0, 0, 0, 180).has_value());
}

TEST(WinWindow, CloseAsksTheHandlerAndDestroyEndsTheHandle) {
  auto window = open_window(120, 80);
  ASSERT_TRUE(window);
  std::vector<WindowEventKind> events;
  bool keep_open = true;
  window->on_event([&](const WindowEvent& e) {
    events.push_back(e.kind);
    if (e.kind == WindowEventKind::CloseRequested) *e.prevent_close = keep_open;
  });
  HWND hwnd = window->hwnd();
  window->close();
  EXPECT_TRUE(IsWindow(hwnd)) << "kept open, as hiding to the tray does";
  window->hide();
  EXPECT_FALSE(window->is_visible());
  keep_open = false;
  window->close();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(window->hwnd(), nullptr);
  EXPECT_EQ(window->regions(), nullptr);
  EXPECT_THAT(events, testing::Contains(WindowEventKind::Destroyed));
  EXPECT_EQ(std::count(events.begin(), events.end(), WindowEventKind::CloseRequested), 2);
}

TEST(WinTray, TheIconIsAddedReportsItsClicksAndMenuAndIsRemoved) {
  std::vector<std::uint8_t> pixels(32 * 32 * 4, 0x80);
  HICON icon = win32::icon_from_rgba(pixels.data(), 32, 32);
  ASSERT_NE(icon, nullptr);
  TrayIconConfig config;
  config.id = "main-tray";
  config.tooltip = "Ready for your tasks";
  config.menu = {{"tray-open", "Open"}, {"tray-quit", "Quit & leave"}};
  config.menu_on_left_click = false;
  std::vector<TrayEvent> events;
  std::vector<std::string> chosen;
  auto tray = win32::TrayIcon::add(
      config, icon, [&](const TrayEvent& e) { events.push_back(e); },
      [&](const std::string& id) { chosen.push_back(id); });
  ASSERT_TRUE(tray.has_value()) << tray.error();
  HWND owner = (*tray)->message_window();
  NOTIFYICONDATAW probe{};
  probe.cbSize = sizeof probe;
  probe.hWnd = owner;
  probe.uID = 0;
  // The icon is known to the notification area: it can be changed while it is there.
  auto present = [&] {
    for (UINT id = 1; id < 64; ++id) {
      probe.uID = id;
      probe.uFlags = NIF_TIP;
      if (Shell_NotifyIconW(NIM_MODIFY, &probe)) return true;
    }
    return false;
  };
  EXPECT_TRUE(present());

  SendMessageW(owner, win32::TrayIcon::kCallbackMessage, 0, WM_LBUTTONDOWN);
  SendMessageW(owner, win32::TrayIcon::kCallbackMessage, 0, WM_LBUTTONUP);
  SendMessageW(owner, win32::TrayIcon::kCallbackMessage, 0, WM_LBUTTONDBLCLK);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].kind, TrayEvent::Kind::Click);
  EXPECT_EQ(events[1].button, TrayEvent::Button::Left);
  EXPECT_EQ(events[1].state, TrayEvent::ButtonState::Up);
  EXPECT_EQ(events[0].state, TrayEvent::ButtonState::Down);
  EXPECT_EQ(events[2].kind, TrayEvent::Kind::DoubleClick);

  SendMessageW(owner, WM_COMMAND, win32::TrayIcon::kFirstCommand + 1, 0);
  SendMessageW(owner, WM_COMMAND, win32::TrayIcon::kFirstCommand + 7, 0);
  EXPECT_EQ(chosen, (std::vector<std::string>{"tray-quit"}));

  tray->reset();
  EXPECT_FALSE(present());
  EXPECT_FALSE(IsWindow(owner));
  DestroyIcon(icon);
}

class WinUrlScheme : public testing::Test {
 protected:
  // A hive of the test's own below the user's software key, in place of the user's classes key.
  void SetUp() override { classes.path = test_root + L"\\Classes"; }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, test_root.c_str()); }

  std::wstring value(const std::wstring& subkey, const wchar_t* name) {
    wchar_t buffer[512];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, (classes.path + L"\\" + subkey).c_str(), name, RRF_RT_REG_SZ, nullptr,
                     buffer, &size) != ERROR_SUCCESS)
      return L"<missing>";
    return buffer;
  }

  std::wstring test_root = L"Software\\CorvantisTest-" + std::to_wstring(GetCurrentProcessId());
  win32::ClassesKey classes;
};

TEST_F(WinUrlScheme, RegistersTheSchemeWithTheLinkAsTheOnlyArgument) {
  const std::wstring program = L"C:\\Program Files\\Corvantis\\Corvantis.exe";
  ASSERT_TRUE(win32::register_url_scheme("corvantis", program, classes).has_value());
  EXPECT_EQ(value(L"corvantis", nullptr), L"URL:corvantis");
  EXPECT_EQ(value(L"corvantis", L"URL Protocol"), L"");
  EXPECT_EQ(value(L"corvantis\\shell\\open\\command", nullptr),
            L"\"C:\\Program Files\\Corvantis\\Corvantis.exe\" \"%1\"");
  EXPECT_EQ(value(L"corvantis\\DefaultIcon", nullptr), L"\"C:\\Program Files\\Corvantis\\Corvantis.exe\",0");
  // The open command, read back as the system splits it: the program, then the link alone.
  std::wstring line = win32::url_scheme_command(program);
  std::wstring filled =
      line.substr(0, line.find(L"%1")) + L"corvantis://auth/callback?code=a b&state=x" + L"\"";
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(filled.c_str(), &count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(argv[1], L"corvantis://auth/callback?code=a b&state=x");
  LocalFree(argv);

  ASSERT_TRUE(win32::unregister_url_scheme("corvantis", classes).has_value());
  EXPECT_EQ(value(L"corvantis", L"URL Protocol"), L"<missing>");
  EXPECT_TRUE(win32::unregister_url_scheme("corvantis", classes).has_value()) << "already gone is no failure";
}

TEST_F(WinUrlScheme, RefusesWhatCannotBeASchemeOrAProgramPath) {
  for (const char* bad : {"", "1corvantis", "cor vantis", "corvantis\\shell", "c:"})
    EXPECT_FALSE(win32::register_url_scheme(bad, L"C:\\x.exe", classes).has_value()) << bad;
  EXPECT_FALSE(win32::register_url_scheme("corvantis", L"C:\\x\" \"evil", classes).has_value());
  EXPECT_FALSE(win32::unregister_url_scheme("..\\Software", classes).has_value());
}
