#pragma once
// Where the user's folders are and what the user is called, sent with every chat turn.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "bridge/outcome.h"

namespace corvantis::chat {

// The platform's answers; the Linux provider reads HOME and the XDG user folders.
struct FolderProvider {
  std::function<std::optional<std::filesystem::path>()> home;
  std::function<std::optional<std::filesystem::path>()> desktop;
  std::function<std::optional<std::filesystem::path>()> downloads;
  std::function<std::optional<std::string>(const char*)> env;
};
FolderProvider system_folders();

Outcome get_client_context(const FolderProvider& folders);
inline Outcome get_client_context() { return get_client_context(system_folders()); }

}  // namespace corvantis::chat
