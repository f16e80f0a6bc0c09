// A child for the process tests, with nothing of the program in it:
//   helper exit <code> <text>   writes text to standard output and "err" to standard error, ends with code
//   helper sleep <ms>           sleeps
//   helper tree <ms> [<ms2>]    starts "helper sleep <ms2>" (default: <ms>) with our standard handles,
//                               prints its process id and a line feed, sleeps <ms>
#include <windows.h>
// (the shell header needs the base one first)
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) {
    // The text as the command line carries it (UTF-16), written as UTF-8.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide && count >= 4) {
      char text[4096];
      int n = WideCharToMultiByte(CP_UTF8, 0, wide[3], -1, text, sizeof text, nullptr, nullptr);
      if (n > 0) std::fputs(text, stdout);
    }
    std::fputs("err", stderr);
    std::fflush(stdout);
    return std::atoi(argv[2]);
  }
  if (argc >= 3 && std::strcmp(argv[1], "sleep") == 0) {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "tree") == 0) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const char* inner = argc >= 4 ? argv[3] : argv[2];
    std::wstring line = L"helper sleep " + std::wstring(inner, inner + std::strlen(inner));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &pi))
      return 2;
    std::printf("%lu\n", pi.dwProcessId);
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 0;
  }
  return 64;
}
