#include "config/csp.h"

#include <algorithm>

namespace corvantis {

std::vector<std::string> preview_frame_sources() {
  return {"https://www.canva.com", "https://canva.com", "https://*.canva.com", "https://canva.ai",
          "https://*.canva.ai"};
}

std::optional<std::string> test_frame_origin(bool automation, std::string_view value) {
  constexpr std::string_view kPrefix = "http://127.0.0.1:";
  if (!automation || !value.starts_with(kPrefix)) return std::nullopt;
  const std::string_view port = value.substr(kPrefix.size());
  if (port.empty() || port.size() > 5 || port.front() == '0') return std::nullopt;
  unsigned number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (number > 65535) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> card_frame_sources(std::span<const std::string> card_frame_hosts) {
  std::vector<std::string> origins;
  for (const auto& host : card_frame_hosts) {
    auto origin = url_origin(host);
    if (origin && std::find(origins.begin(), origins.end(), *origin) == origins.end())
      origins.push_back(std::move(*origin));
  }
  return origins;
}

std::string with_frame_source(std::string_view policy, std::string_view source) {
  std::string out(policy);
  std::size_t at = out.find("frame-src");
  // A directive name starts the policy or follows "; ".
  while (at != std::string::npos && at != 0 && out[at - 1] != ' ') at = out.find("frame-src", at + 1);
  if (at == std::string::npos) return out;
  const std::size_t end = out.find(';', at);
  out.insert(end == std::string::npos ? out.size() : end, " " + std::string(source));
  return out;
}

std::optional<std::string> url_origin(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return std::nullopt;
  }
  const auto end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, end);
  if (authority.empty()) return std::nullopt;
  for (char c : authority) {
    // A space, ";" or "," would start a new source or directive; "@" hides the real host after credentials.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return std::nullopt;
  }
  return std::string(url.substr(0, url.size() - rest.size())) + std::string(authority);
}

std::optional<std::string> export_host_source(std::string_view url) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (!url.starts_with(scheme) || !url.substr(scheme.size()).starts_with("*.")) continue;
    // A wildcard over a bare top-level domain would open the page to half the web.
    auto origin = url_origin(std::string(scheme) + std::string(url.substr(scheme.size() + 2)));
    if (!origin) return std::nullopt;
    const std::string host = origin->substr(scheme.size());
    if (host.find('.') == std::string::npos || host.starts_with('[')) return std::nullopt;
    return std::string(scheme) + "*." + host;
  }
  return url_origin(url);
}

std::optional<std::string> auth_domain_origin(std::string_view domain) {
  if (domain.empty()) return std::nullopt;
  const std::string url = "https://" + std::string(domain);
  auto origin = url_origin(url);
  if (!origin || *origin != url) return std::nullopt;
  return origin;
}

std::optional<std::string> sign_in_settings_problem(std::string_view user_pool_id,
                                                    std::string_view auth_domain,
                                                    std::string_view user_pool_endpoint) {
  if (!auth_domain.empty() && !auth_domain_origin(auth_domain)) {
    return "the sign-in domain \"" + std::string(auth_domain) + "\" is not a host[:port]";
  }
  if (!user_pool_endpoint.empty() && !url_origin(user_pool_endpoint)) {
    return "the user-pool endpoint \"" + std::string(user_pool_endpoint) + "\" is not an http(s) URL";
  }
  if (!user_pool_id.empty() && user_pool_endpoint.empty()) {
    return "the user pool " + std::string(user_pool_id) +
           " is set but its endpoint is empty: the page's policy would let it reach no address of the pool "
           "(set VITE_CORVANTIS_USER_POOL_ENDPOINT for the front end's build)";
  }
  return std::nullopt;
}

std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::string_view service_base_url, std::string_view auth_domain,
                                    std::string_view user_pool_endpoint,
                                    std::span<const std::string> export_hosts,
                                    std::span<const std::string> card_frame_hosts) {
  std::string p = "default-src 'self'; script-src 'self'";
  for (const auto& h : script_hashes) p += " 'sha256-" + h + "'";
  // Pictures in answers come from any web host; the only frames are the design previews of answers and
  // the card vendor's form.
  p += "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https: http://127.0.0.1:* "
       "http://localhost:*; "
       "font-src 'self' data:; media-src 'self' blob:; worker-src 'self' blob:; "
       "frame-src";
  for (const auto& source : preview_frame_sources()) p += " " + source;
  // The card vendor's frame: its script runs there, in its own origin, never in the page.
  for (const auto& origin : card_frame_sources(card_frame_hosts)) p += " " + origin;
  p += "; object-src 'none'; base-uri 'none'; "
       "frame-ancestors 'none'; connect-src 'self' http://127.0.0.1:* http://localhost:*";
  const auto service = url_origin(service_base_url);
  if (service) p += " " + *service;
  // The map panel's styles, tiles and fonts, and the map library's own reports.
  p += " https://api.mapbox.com https://*.tiles.mapbox.com https://events.mapbox.com";
  // The restored documents' text and their downloads come from the export hosts.
  std::vector<std::string> exports;
  for (const auto& host : export_hosts) {
    auto source = export_host_source(host);
    if (!source || source == service || std::find(exports.begin(), exports.end(), *source) != exports.end()) {
      continue;
    }
    p += " " + *source;
    exports.push_back(std::move(*source));
  }
  // The sign-in library's calls to the user pool, and the hosted pages' token exchange.
  if (auto origin = auth_domain_origin(auth_domain)) p += " " + *origin;
  if (auto origin = url_origin(user_pool_endpoint)) p += " " + *origin;
#if CORVANTIS_DIRECT_MODEL
  // The direct mode's turns and key checks go from the page straight to the Messages API.
  p += " https://api.anthropic.com";
#endif
  return p;
}

}  // namespace corvantis
