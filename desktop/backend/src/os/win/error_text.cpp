#include "os/error_text.h"

#include <windows.h>

#include <cstring>

#include "os/win/wide.h"

namespace corvantis::os {

// Windows form: the code is a system error code (GetLastError), described by the system.
std::string error_text(int code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  if (message.empty()) message = L"Unknown error";
  return win::to_utf8(message) + " (os error " + std::to_string(code) + ")";
}

std::string error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category()) return error_text(ec.value());
  if (ec.category() == std::generic_category())
    return std::string(std::strerror(ec.value())) + " (os error " + std::to_string(ec.value()) + ")";
  return ec.message();
}

}  // namespace corvantis::os
