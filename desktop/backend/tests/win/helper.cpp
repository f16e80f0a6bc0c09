// A child for the process tests; of the program it holds only the update installer's start:
//   helper exit <code> <text>   writes text to standard output and "err" to standard error, ends with code
//   helper sleep <ms>           sleeps
//   helper tree <ms> [<ms2>]    starts "helper sleep <ms2>" (default: <ms>) with our standard handles,
//                               prints its process id and a line feed, sleeps <ms>
//   helper -NoProfile ...       stands in for a PowerShell that never answers: sleeps a minute
//   helper <folder>\server.mjs  stands in for the MCP host script's runtime: prints its port, the length
//                               of its secret, its working folder and the number of a "sleep" child it
//                               starts, one line each, and a line to standard error; then takes one
//                               connection on 127.0.0.1:<port>, prints what it was sent and ends
//   helper start-installer <record> <program> [<argument>...]
//                               starts the program as the update service starts an installer and ends at
//                               once, as the program then does (0 when it started, 2 when not); the
//                               installer records its line in <record> once this process has ended
// In any mode, with CORVANTIS_HELPER_RECORD set, the command line as it arrived is written, in UTF-8, to
// the file it names; with CORVANTIS_HELPER_AWAIT set too, only after the process with that number ended
// (within half a minute, else nothing is written).
#include <winsock2.h>
// (before the base header)
#include <windows.h>
// (the shell header needs the base one first)
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "os/win/wide.h"
#include "shell/services/update_installer.h"

namespace {

// Starts "helper sleep <ms>" with our standard handles; its process id, 0 when it could not start.
int start_sleeper(const char* ms) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"helper sleep " + std::wstring(ms, ms + std::strlen(ms));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                      &pi))
    return 0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(pi.dwProcessId);
}

int host(const char* script) {
  // Lines as written: the log is compared byte for byte.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const char* port = std::getenv("MCP_HOST_PORT");
  const char* token = std::getenv("MCP_HOST_TOKEN");
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, cwd);
  std::printf("script=%s\nport=%s\ntoken=%zu\ncwd=%s\n", script, port ? port : "",
              token ? std::strlen(token) : 0, cwd);
  std::printf("child=%d\n", start_sleeper("60000"));
  std::fflush(stdout);
  std::fputs("host err\n", stderr);
  std::fflush(stderr);
  WSADATA data;
  if (!port || WSAStartup(MAKEWORD(2, 2), &data) != 0) return 3;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 1) != 0)
    return 4;
  // Bounded: a test that never asks leaves no host behind for long.
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(listener, &ready);
  timeval limit{60, 0};
  if (select(0, &ready, nullptr, nullptr, &limit) != 1) return 5;
  SOCKET peer = accept(listener, nullptr, nullptr);
  std::string request;
  char buffer[4096];
  int n;
  while (request.find("\r\n\r\n") == std::string::npos && (n = recv(peer, buffer, sizeof buffer, 0)) > 0)
    request.append(buffer, n);
  std::printf("request=%s", request.c_str());
  std::fflush(stdout);
  closesocket(peer);
  closesocket(listener);
  return 0;
}

int start_installer() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide || count < 4) return 64;
  SetEnvironmentVariableW(L"CORVANTIS_HELPER_RECORD", wide[2]);
  SetEnvironmentVariableW(L"CORVANTIS_HELPER_AWAIT", std::to_wstring(GetCurrentProcessId()).c_str());
  std::vector<std::string> argv;
  for (int i = 3; i < count; ++i) argv.push_back(corvantis::os::win::to_utf8(wide[i]));
  return corvantis::shell::system_installer()->start(argv) ? 0 : 2;
}

// True once the process with the number in CORVANTIS_HELPER_AWAIT has ended (at once without the variable).
bool awaited_process_ended() {
  const wchar_t* awaited = _wgetenv(L"CORVANTIS_HELPER_AWAIT");
  if (!awaited) return true;
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(awaited, nullptr, 10)));
  // Not there to be opened: it has ended already.
  if (!h) return true;
  const bool ended = WaitForSingleObject(h, 30000) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

bool ends_with(const char* text, const char* tail) {
  std::size_t a = std::strlen(text), b = std::strlen(tail);
  return a >= b && std::strcmp(text + a - b, tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const wchar_t* record = _wgetenv(L"CORVANTIS_HELPER_RECORD");
  if (record && awaited_process_ended()) {
    const wchar_t* line = GetCommandLineW();
    char text[8192];
    int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, text, sizeof text, nullptr, nullptr);
    if (FILE* f = _wfopen(record, L"wb")) {
      if (n > 1) std::fwrite(text, 1, static_cast<std::size_t>(n - 1), f);
      std::fclose(f);
    }
  }
  if (argc >= 2 && ends_with(argv[1], "server.mjs")) return host(argv[1]);
  if (argc >= 2 && std::strcmp(argv[1], "start-installer") == 0) return start_installer();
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
  if (argc >= 2 && std::strcmp(argv[1], "-NoProfile") == 0) {
    Sleep(60000);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "sleep") == 0) {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "tree") == 0) {
    int child = start_sleeper(argc >= 4 ? argv[3] : argv[2]);
    if (!child) return 2;
    std::printf("%d\n", child);
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 0;
  }
  return 64;
}
