#pragma once
// Shared by the Windows test programs: the helper child beside them and waits with a bound.
#include <windows.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "os/pipe_reader.h"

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

// A sink for a child's stream, read while the child still writes.
struct Collected {
  std::mutex mutex;
  std::string text;
  os::PipeReader::Sink sink() {
    return [this](const char* d, std::size_t n) {
      std::lock_guard lock(mutex);
      text.append(d, n);
    };
  }
  std::string get() {
    std::lock_guard lock(mutex);
    return text;
  }
};

// The first line the child writes: the helper's "tree" mode prints its own child's number.
inline DWORD first_number(Collected& out) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text = out.get();
    if (text.find('\n') != std::string::npos) return static_cast<DWORD>(std::stoul(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

}  // namespace corvantis::test
