#pragma once
// What the program gives the deep-link and update services: the link scheme, the update endpoints, the
// key that update packages must be signed with, and the Windows install mode. Fixed when it is built.

#include <string>
#include <vector>

namespace corvantis::config {

struct DeepLinkConfig {
  std::vector<std::string> desktop_schemes;  // lower case, without "://"
};

enum class InstallMode { Passive, BasicUi, Quiet };

struct UpdateConfig {
  std::vector<std::string> endpoints;  // tried in this order
  std::string pubkey;                  // Base64 of a minisign public-key file
  InstallMode install_mode = InstallMode::Passive;
};

// The host that serves "/downloads/desktop/latest.json".
inline constexpr const char* kUpdateHost = "downloads.corvantis.app";

DeepLinkConfig deep_link_config();
UpdateConfig update_config();

}  // namespace corvantis::config
