#include "config/deep_link_update.h"

namespace corvantis::config {
// The one key update packages must be signed with: the public half of a minisign key, as Base64 of its
// public-key file, set when the program is built (CORVANTIS_UPDATE_PUBKEY). The default is a key generated
// for development whose secret half was thrown away, so no package can be signed for it; a release build sets
// the public half of the release key, whose secret half stays on the machine that signs the packages.
#ifndef CORVANTIS_UPDATE_PUBKEY
#error "CORVANTIS_UPDATE_PUBKEY must name the update signing key"
#endif

DeepLinkConfig deep_link_config() { return DeepLinkConfig{{"corvantis"}}; }

UpdateConfig update_config() {
  std::string base = std::string("https://") + kUpdateHost + "/downloads/desktop/latest.json";
  return UpdateConfig{{base + "?channel=stable", base}, CORVANTIS_UPDATE_PUBKEY, InstallMode::Passive};
}

}  // namespace corvantis::config
