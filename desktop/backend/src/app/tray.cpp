#include "app/tray.h"

#include <cstdint>
#include <vector>

#include "app/main_window.h"
#include "app/states.h"

namespace corvantis::app {
namespace {

struct Scalar {
  char32_t value;
  std::size_t begin, end;  // byte offsets
};

// Decodes UTF-8; a malformed byte counts as one character of its own, so nothing is lost or merged.
std::vector<Scalar> scalars(std::string_view s) {
  std::vector<Scalar> out;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = n != 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) n = 1, cp = 0xFFFD;
    out.push_back({cp, i, i + n});
    i += n;
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string tray_label(std::string_view text, std::string_view fallback) {
  auto chars = scalars(text);
  std::size_t first = 0, last = chars.size();
  while (first < last && is_white_space(chars[first].value)) ++first;
  while (last > first && is_white_space(chars[last - 1].value)) --last;
  if (first == last) return std::string(fallback);
  std::size_t end = std::min(last, first + kTrayLabelMax);
  return std::string(text.substr(chars[first].begin, chars[end - 1].end - chars[first].begin));
}

void handle_tray_icon_click(shell::AppHandle& app, const shell::TrayEvent& event) {
  if (event.kind == shell::TrayEvent::Kind::Click && event.button == shell::TrayEvent::Button::Left &&
      event.state == shell::TrayEvent::ButtonState::Up)
    show_main_window(app);
}

void handle_tray_menu(shell::AppHandle& app, const std::string& item_id) {
  if (item_id == kTrayOpenItem) {
    show_main_window(app);
  } else if (item_id == kTrayQuitItem) {
    app.state().get<KeepInTray>()->value.store(false);
    app.exit(0);
  }
}

}  // namespace corvantis::app
