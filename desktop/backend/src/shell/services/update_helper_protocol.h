#pragma once
// What the program and the root helper that installs a Linux update agree on: where the helper is, its
// command line ("<helper> <package path> <signature in Base64>") and the statuses it ends with besides
// apt-get's own. pkexec's 126 and 127 stay free for pkexec.

namespace corvantis::shell {

// Installed by the Debian package, root-owned, so that pkexec runs no program the user could place.
inline constexpr const char* kPkexec = "/usr/bin/pkexec";
inline constexpr const char* kUpdateHelper = "/usr/lib/corvantis/corvantis-update-helper";

enum HelperStatus : int {
  kHelperInstalled = 0,
  kHelperUsage = 64,
  kHelperSignatureRefused = 65,  // the bytes it copied are not a signed package for this platform
  kHelperUnreadable = 66,        // the package could not be copied into the helper's own folder
  kHelperNotInstalled = 67,      // no installed package to update, or its version could not be read
  kHelperNotNewer = 68,          // the signed version is not newer than the installed package
};

}  // namespace corvantis::shell
