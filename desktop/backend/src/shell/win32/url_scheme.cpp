#include "shell/win32/url_scheme.h"

#include "os/error_text.h"
#include "os/win/wide.h"

namespace corvantis::shell::win32 {
namespace {

bool valid_scheme(const std::string& s) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.empty() || !letter(s[0])) return false;
  for (char c : s)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  return true;
}

Failure registry_failure(LSTATUS status) {
  return fail(os::error_text(static_cast<int>(status)), os::kOsError);
}

LSTATUS set_string(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Creates (or opens) root\path and writes its values; the key is closed whatever happens.
LSTATUS write_key(HKEY root, const std::wstring& path,
                  std::initializer_list<std::pair<const wchar_t*, std::wstring>> values) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                   nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  for (const auto& [name, value] : values) {
    status = set_string(key, name, value);
    if (status != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return status;
}

}  // namespace

std::wstring url_scheme_command(const std::wstring& program_path) {
  return L"\"" + program_path + L"\" \"%1\"";
}

Result<void> register_url_scheme(const std::string& scheme, const std::wstring& program_path,
                                 const ClassesKey& classes) {
  if (!valid_scheme(scheme)) return fail("not a URL scheme: " + scheme);
  if (program_path.empty() || program_path.find(L'"') != std::wstring::npos)
    return fail("the program path cannot be put into an open command");
  const std::wstring base = classes.path + L"\\" + os::win::to_wide(scheme);
  if (auto s = write_key(classes.root, base,
                         {{nullptr, L"URL:" + os::win::to_wide(scheme)}, {L"URL Protocol", L""}});
      s != ERROR_SUCCESS)
    return registry_failure(s);
  if (auto s = write_key(classes.root, base + L"\\DefaultIcon", {{nullptr, L"\"" + program_path + L"\",0"}});
      s != ERROR_SUCCESS)
    return registry_failure(s);
  if (auto s = write_key(classes.root, base + L"\\shell\\open\\command",
                         {{nullptr, url_scheme_command(program_path)}});
      s != ERROR_SUCCESS)
    return registry_failure(s);
  return {};
}

Result<void> unregister_url_scheme(const std::string& scheme, const ClassesKey& classes) {
  if (!valid_scheme(scheme)) return fail("not a URL scheme: " + scheme);
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(classes.root, classes.path.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS) return registry_failure(status);
  status = RegDeleteTreeW(key, os::win::to_wide(scheme).c_str());
  RegCloseKey(key);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return registry_failure(status);
  return {};
}

}  // namespace corvantis::shell::win32
