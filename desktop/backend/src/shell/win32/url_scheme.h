#pragma once
// The deep-link scheme as a URL protocol of the user: a key named after the scheme under the user's
// classes key (HKEY_CURRENT_USER\Software\Classes), marked "URL Protocol", whose open command starts the
// program with the link as the only argument after its path. The classes key is a parameter so that tests
// write under a hive of their own. (The installer registers the scheme; the running program never does.)
#include <windows.h>

#include <string>

#include "base/result.h"

namespace corvantis::shell::win32 {

struct ClassesKey {
  HKEY root = HKEY_CURRENT_USER;
  std::wstring path = L"Software\\Classes";
};

// The scheme must be a URL scheme: an ASCII letter, then letters, digits, '+', '-' or '.'.
Result<void> register_url_scheme(const std::string& scheme, const std::wstring& program_path,
                                 const ClassesKey& classes = {});
// Removes the scheme's key with everything below it; a scheme that is not registered is no failure.
Result<void> unregister_url_scheme(const std::string& scheme, const ClassesKey& classes = {});

// The open command's text: the program's path and "%1", each in double quotes.
std::wstring url_scheme_command(const std::wstring& program_path);

}  // namespace corvantis::shell::win32
