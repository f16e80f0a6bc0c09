#include "config/deep_link_update.h"

namespace corvantis::config {
namespace {
// The public half of the release signing key (a minisign public-key file, Base64). The secret half never
// enters the repository: packages are signed on the release machine, and a package signed with any other
// key is refused.
constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDY3RTIzRjVFMDczMDM4Q0QKUldUTk9EQUhYai9pWjQ0aVFJY0Ew"
    "QzhORk14"
    "bXhJS3hDNFJ1Qk83ckhzeDhCVjdFZ2VFUnlCOXEK";
}  // namespace

DeepLinkConfig deep_link_config() { return DeepLinkConfig{{"corvantis"}}; }

UpdateConfig update_config() {
  std::string base = std::string("https://") + kUpdateHost + "/downloads/desktop/latest.json";
  return UpdateConfig{{base + "?channel=stable", base}, kUpdatePublicKey, InstallMode::Passive};
}

}  // namespace corvantis::config
