#pragma once
// The content-security policy sent with every asset: only the program's own origin runs scripts (plus the
// inline scripts of the built pages, by hash), no plug-ins, no framing, and network access only to the
// loopback hosts and the assistant service.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis {

// `script_hashes` are base64 SHA-256 digests of inline scripts. `service_base_url` is reduced to its
// origin (scheme://host[:port]); nothing is added for an empty one. The sign-in pages add exactly their
// two sources: "https://" + `auth_domain` (host[:port] of the hosted sign-in pages) and the origin of
// `user_pool_endpoint`; each only when set and well formed. `export_hosts` are where the service's
// document exports are served from (see `export_host_source`); one already reachable is not repeated.
// `card_frame_hosts` are the card vendor's frames (http(s) URLs): their origins join frame-src, once each.
std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::string_view service_base_url, std::string_view auth_domain = {},
                                    std::string_view user_pool_endpoint = {},
                                    std::span<const std::string> export_hosts = {},
                                    std::span<const std::string> card_frame_hosts = {});

// The connect-src source for a host that serves document exports: the origin of an http(s) URL, or
// scheme://*.domain[:port] for every host under a domain of at least two labels; nothing for other text.
std::optional<std::string> export_host_source(std::string_view url);

// Why a page built with these sign-in settings could not sign in under its policy, or nothing. A page that
// names a user pool must name the endpoint of its calls: the policy reaches no other address of the pool.
std::optional<std::string> sign_in_settings_problem(std::string_view user_pool_id,
                                                    std::string_view auth_domain,
                                                    std::string_view user_pool_endpoint);

// "https://" + host[:port] for the hosted sign-in domain, or nothing when it is empty or not a bare host.
std::optional<std::string> auth_domain_origin(std::string_view domain);

// Where the pages' frames may load from (frame-src): the design previews of answers.
std::vector<std::string> preview_frame_sources();
// The origins of the card vendor's frames (http(s) URLs, the build setting), once each: the page's
// frame-src names them, and the navigation policy lets a sub-frame load them.
std::vector<std::string> card_frame_sources(std::span<const std::string> card_frame_hosts);

// The one extra frame origin an automated test session may name for its loopback preview host: exactly
// "http://127.0.0.1:<port>", and only while automation is on (`automation` true). Nothing otherwise, and
// nothing for any other text (no wildcard, path, host or port 0).
std::optional<std::string> test_frame_origin(bool automation, std::string_view value);

// `policy` with `source` added at the end of its frame-src directive (unchanged when it has none).
std::string with_frame_source(std::string_view policy, std::string_view source);

// scheme://host[:port] of an http(s) URL, or nothing when the text is not one (or would break the header).
std::optional<std::string> url_origin(std::string_view url);

}  // namespace corvantis
