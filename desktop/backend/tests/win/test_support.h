#pragma once
// Shared by the Windows test programs: the helper child beside them and waits with a bound.
#include <windows.h>

#include <chrono>
#include <string>

#include "os/win/wide.h"

namespace corvantis::test {

inline std::string helper_path() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"win_test_helper.exe";
  return os::win::to_utf8(path);
}

// True once the process with this number has ended (or never existed), within the limit.
inline bool ends_within(DWORD pid, std::chrono::milliseconds limit) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  bool ended = WaitForSingleObject(h, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

}  // namespace corvantis::test
