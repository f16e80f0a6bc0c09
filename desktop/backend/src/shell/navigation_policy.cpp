#include "shell/navigation_policy.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace corvantis::shell {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

struct Address {
  std::string scheme, host, port;  // port empty when the URL gives none
};

// scheme://[userinfo@]host[:port] of a hierarchical URL; nothing for anything else.
std::optional<Address> parse_address(std::string_view url) {
  auto colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Address a;
  a.scheme = lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return std::nullopt;
  std::string_view host = authority;
  if (host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return std::nullopt;
      a.port = std::string(host.substr(close + 2));
    }
    host = host.substr(0, close + 1);
  } else if (auto p = host.rfind(':'); p != std::string_view::npos) {
    a.port = std::string(host.substr(p + 1));
    host = host.substr(0, p);
  }
  if (host.empty()) return std::nullopt;
  for (char c : a.port)
    if (c < '0' || c > '9') return std::nullopt;
  a.host = lower(host);
  return a;
}

std::string default_port(const std::string& scheme) {
  if (scheme == "https") return "443";
  if (scheme == "http") return "80";
  return {};
}

bool source_matches(const Address& url, std::string_view source) {
  // A wildcard port does not parse as a number: take it off and read the rest.
  const bool any_port = source.size() > 2 && source.substr(source.size() - 2) == ":*";
  auto expr = parse_address(any_port ? source.substr(0, source.size() - 2) : source);
  if (!expr) return false;
  if (url.scheme != expr->scheme) return false;
  if (expr->host.rfind("*.", 0) == 0) {
    std::string_view suffix = std::string_view(expr->host).substr(1);  // ".example.com"
    if (url.host.size() <= suffix.size() ||
        url.host.compare(url.host.size() - suffix.size(), suffix.size(), suffix) != 0)
      return false;
  } else if (url.host != expr->host) {
    return false;
  }
  if (any_port) return true;
  std::string want = expr->port.empty() ? default_port(expr->scheme) : expr->port;
  std::string have = url.port.empty() ? default_port(url.scheme) : url.port;
  return !want.empty() && want == have;
}

bool is_empty_frame(std::string_view url) { return url == "about:blank" || url == "about:srcdoc"; }

bool is_own_page(std::string_view url, std::string_view own_origin) {
  if (own_origin.empty() || url.size() < own_origin.size()) return false;
  if (lower(url.substr(0, own_origin.size())) != lower(own_origin)) return false;
  return url.size() == own_origin.size() || url[own_origin.size()] == '/' || url[own_origin.size()] == '?' ||
         url[own_origin.size()] == '#';
}

}  // namespace

bool frame_source_allows(std::string_view url, std::span<const std::string> sources) {
  auto address = parse_address(url);
  if (!address) return false;
  for (const auto& s : sources)
    if (source_matches(*address, s)) return true;
  return false;
}

NavigationVerdict decide_navigation(std::string_view url, NavigatingFrame frame, bool new_window,
                                    bool user_gesture, const NavigationRules& rules) {
  // What a script did without the user is refused quietly; what the user asked for goes to the system.
  const NavigationVerdict leave =
      user_gesture ? NavigationVerdict::RefuseAndOpenExternally : NavigationVerdict::Refuse;
  // A new window is a new top-level page: never inside the program.
  if (new_window) return leave;
  if (is_empty_frame(url)) return NavigationVerdict::Proceed;
  const bool own = is_own_page(url, rules.own_origin);
  switch (frame) {
    case NavigatingFrame::Main:
      return own ? NavigationVerdict::Proceed : NavigationVerdict::RefuseAndOpenExternally;
    case NavigatingFrame::Sub:
      // Our pages in a frame would run the whole front end beside the top one, with its origin.
      return !own && frame_source_allows(url, rules.frame_sources) ? NavigationVerdict::Proceed
                                                                   : NavigationVerdict::Refuse;
    case NavigatingFrame::Unknown:
      // Only what either frame may load goes on to its answer, where the frame is known; anything else
      // would be fetched (a one-time link used, a form sent) before the system's handler got it.
      return own || frame_source_allows(url, rules.frame_sources) ? NavigationVerdict::Proceed : leave;
  }
  return NavigationVerdict::Refuse;
}

}  // namespace corvantis::shell
