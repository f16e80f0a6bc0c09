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

bool is_own_page(std::string_view url, std::string_view own_origin) {
  if (url == "about:blank" || url == "about:srcdoc") return true;
  if (own_origin.empty() || url.size() < own_origin.size()) return false;
  if (lower(url.substr(0, own_origin.size())) != lower(own_origin)) return false;
  return url.size() == own_origin.size() || url[own_origin.size()] == '/' || url[own_origin.size()] == '?' ||
         url[own_origin.size()] == '#';
}

bool is_web(std::string_view url) {
  std::string head = lower(url.substr(0, 8));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

bool is_external_handoff(std::string_view url) {
  std::string head = lower(url.substr(0, 7));
  return head.rfind("mailto:", 0) == 0 || head.rfind("tel:", 0) == 0;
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
                                    const NavigationRules& rules) {
  // A new window is a new top-level page: never inside the program.
  if (new_window) return NavigationVerdict::RefuseAndOpenExternally;
  if (is_own_page(url, rules.own_origin)) return NavigationVerdict::Proceed;
  switch (frame) {
    case NavigatingFrame::Main:
      return NavigationVerdict::RefuseAndOpenExternally;
    case NavigatingFrame::Sub:
      return frame_source_allows(url, rules.frame_sources) ? NavigationVerdict::Proceed
                                                           : NavigationVerdict::Refuse;
    case NavigatingFrame::Unknown:
      // Let it go on to the point where the frame is known: a web address to its answer, a mail or phone
      // link to the web view's own refusal (a top frame's refusal then reaches the system's handler).
      return is_web(url) || is_external_handoff(url) ? NavigationVerdict::Proceed : NavigationVerdict::Refuse;
  }
  return NavigationVerdict::Refuse;
}

}  // namespace corvantis::shell
