#pragma once
// Links of the program's own scheme that reach it on its command line. The service keeps the last link it
// accepted and tells every page of each link handed over by a second launch.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/deep_link_update.h"
#include "shell/shell.h"

namespace corvantis::shell {

// The event every page receives with a JSON array holding the one accepted link. The page's sign-in and
// social-account listeners subscribe to this name.
inline constexpr const char* kNewLinkEvent = "deep-link:received";

// Managed state of the deep-link service, registered when the service is set up.
class DeepLinks {
 public:
  static constexpr const char* kStateName = "DeepLinks";
  explicit DeepLinks(std::optional<config::DeepLinkConfig> config) : config_(std::move(config)) {}

  // The acceptance rule: a configuration, exactly one argument after the program's path, an absolute URL,
  // one of the configured schemes. Gives the link in its parsed form (scheme in lower case), or nothing.
  std::optional<std::string> accept(const std::vector<std::string>& args) const;

  // A launch's argument list: an accepted link becomes the current link. Returns it.
  std::optional<std::string> take(const std::vector<std::string>& args);
  // A second launch's argument list: as take(), and every page is sent the new-link event.
  void hand_over(AppHandle& app, const std::vector<std::string>& args);

  std::optional<std::vector<std::string>> current() const;

 private:
  std::optional<config::DeepLinkConfig> config_;
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> current_;
};

// The URL in the form the URL standard's parser gives back, or nothing when the text is not an absolute URL.
// Stray "%" signs and escapes stay as they came. Nothing either for text with control characters or that is
// not UTF-8, for a host with a character no host may hold, and for the web and file schemes (http, https,
// ws, wss, ftp, file), whose rules of their own no link of this program needs.
std::optional<std::string> parse_absolute_url(const std::string& text);

}  // namespace corvantis::shell
