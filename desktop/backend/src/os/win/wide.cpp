#include "os/win/wide.h"

#include <windows.h>

namespace corvantis::os::win {

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

namespace {
std::optional<std::string> convert(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                              nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}
}  // namespace

std::string to_utf8(std::wstring_view text) {
  // The conversion itself replaces unpaired surrogates; it is done by hand so that it does not depend on
  // the system's version.
  std::wstring clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      clean.push_back(c);
      clean.push_back(text[++i]);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      clean.push_back(0xFFFD);
    } else {
      clean.push_back(c);
    }
  }
  return convert(clean, 0).value_or(std::string());
}

std::optional<std::string> to_utf8_strict(std::wstring_view text) {
  std::string lossy = to_utf8(text);
  if (to_wide(lossy) != text) return std::nullopt;
  return lossy;
}

std::optional<std::string> environment_value(std::string_view name) {
  std::wstring key = to_wide(name);
  DWORD n = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  DWORD got = GetEnvironmentVariableW(key.c_str(), value.data(), n);
  if (got == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  value.resize(got);
  return to_utf8_strict(value);
}

}  // namespace corvantis::os::win
