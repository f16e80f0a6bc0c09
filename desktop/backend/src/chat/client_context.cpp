#include "chat/client_context.h"

#include <unicode/unistr.h>

#include "os/known_folders.h"

namespace corvantis::chat {
namespace {
// Paths are bytes on Linux; anything that is not valid UTF-8 becomes U+FFFD instead of failing.
std::string lossy(const std::string& bytes) {
  std::string out;
  icu::UnicodeString::fromUTF8(bytes).toUTF8String(out);
  return out;
}

bool valid_utf8(const std::string& s) {
  std::string round;
  icu::UnicodeString::fromUTF8(s).toUTF8String(round);
  return round == s;
}
}  // namespace

FolderProvider system_folders() {
  FolderProvider p;
  p.home = []() -> std::optional<std::filesystem::path> {
    auto h = os::home_dir();
    if (h.empty()) return std::nullopt;
    return h;
  };
  p.desktop = [] { return os::xdg_user_dir("DESKTOP"); };
  p.downloads = [] { return os::xdg_user_dir("DOWNLOAD"); };
  p.env = [](const char* name) { return os::environment_text(name); };
  return p;
}

Outcome get_client_context(const FolderProvider& folders) {
  auto home = folders.home();
  if (!home) return Outcome::fail("Cannot resolve home directory");
  auto desktop = folders.desktop().value_or(*home);
  auto downloads = folders.downloads().value_or(*home / "Downloads");
  std::string username;
  for (const char* name : {"USERNAME", "USER"}) {
    auto v = folders.env(name);
    if (v && valid_utf8(*v)) {
      username = *v;
      break;
    }
  }
  Json context = Json::object();
  context["os"] = "linux";
  context["home_dir"] = lossy(home->string());
  context["desktop_dir"] = lossy(desktop.string());
  context["downloads_dir"] = lossy(downloads.string());
  context["username"] = username;
  return Outcome::ok(std::move(context));
}

}  // namespace corvantis::chat
