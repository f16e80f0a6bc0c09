#include "config/csp.h"

#ifndef CORVANTIS_TEST_FRAME_SOURCE
#define CORVANTIS_TEST_FRAME_SOURCE ""
#endif

namespace corvantis {

std::vector<std::string> preview_frame_sources() {
  std::vector<std::string> sources = {"https://www.canva.com", "https://canva.com", "https://*.canva.com",
                                      "https://canva.ai", "https://*.canva.ai"};
  if (std::string_view test_source = CORVANTIS_TEST_FRAME_SOURCE; !test_source.empty())
    sources.emplace_back(test_source);
  return sources;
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

std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::string_view service_base_url) {
  std::string p = "default-src 'self'; script-src 'self'";
  for (const auto& h : script_hashes) p += " 'sha256-" + h + "'";
  // Pictures in answers come from any web host; the only frames are the design previews of answers.
  p += "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https: http://127.0.0.1:* http://localhost:*; "
       "font-src 'self' data:; media-src 'self' blob:; worker-src 'self' blob:; "
       "frame-src";
  for (const auto& source : preview_frame_sources()) p += " " + source;
  p += "; object-src 'none'; base-uri 'none'; "
       "frame-ancestors 'none'; connect-src 'self' http://127.0.0.1:* http://localhost:*";
  if (auto origin = url_origin(service_base_url)) p += " " + *origin;
  return p;
}

}  // namespace corvantis
