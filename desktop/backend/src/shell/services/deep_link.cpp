#include "shell/services/deep_link.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace corvantis::shell {

namespace {

// The percent-encode sets of the URL standard, from the smallest up. Bytes at or above 0x80 are the UTF-8
// of a code point above U+007E and are encoded one by one, as the standard does.
bool in_c0_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
bool in_fragment_set(unsigned char c) {
  return in_c0_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c) {
  return in_c0_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_path_set(unsigned char c) {
  return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}
bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

// A "%" stays as it came, whether or not an escape follows: escapes are neither decoded nor normalised.
std::string encode(std::string_view text, bool (*in_set)(unsigned char)) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (in_set(c))
      out += '%', out += hex[c >> 4], out += hex[c & 15];
    else
      out += static_cast<char>(c);
  }
  return out;
}

bool same_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}
bool single_dot(std::string_view s) { return s == "." || same_ascii(s, "%2e"); }
bool double_dot(std::string_view s) {
  return s == ".." || same_ascii(s, ".%2e") || same_ascii(s, "%2e.") || same_ascii(s, "%2e%2e");
}

// "[...]": an IPv6 address, written back in its shortest form.
std::optional<std::string> ipv6_host(std::string_view inner) {
  if (inner.find('%') != std::string_view::npos) return std::nullopt;  // no zone: it names no host elsewhere
  GInetAddress* address = g_inet_address_new_from_string(std::string(inner).c_str());
  if (!address) return std::nullopt;
  bool v6 = g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV6;
  const guint8* bytes = g_inet_address_to_bytes(address);
  unsigned pieces[8];
  for (int i = 0; i < 8; ++i) pieces[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  g_object_unref(address);
  if (!v6) return std::nullopt;
  int compress = -1, best = 1;  // the first longest run of two or more zero pieces
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > best) compress = i, best = j - i;
    i = j == i ? i + 1 : j;
  }
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    char piece[8];
    std::snprintf(piece, sizeof piece, "%x", pieces[i]);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// A host of a scheme without rules of its own. Refused: the URL standard's forbidden host code points,
// and "%" and the controls, which no host name of a link holds. A character beyond ASCII is refused too:
// it could only be written back as a "%" escape, which this parser then refuses.
std::optional<std::string> opaque_host(std::string_view host) {
  for (unsigned char c : host)
    if (c < 0x20 || c >= 0x7F ||
        std::string_view(" #%/:<>?@[\\]^|").find(static_cast<char>(c)) != std::string_view::npos)
      return std::nullopt;
  return encode(host, in_c0_set);
}

// "user:password@host:port" as the standard writes it back, or nothing when it does not parse.
std::optional<std::string> parse_authority(std::string_view authority) {
  std::string credentials;
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view info = authority.substr(0, at);
    authority = authority.substr(at + 1);
    if (authority.empty()) return std::nullopt;
    std::size_t split = std::min(info.find(':'), info.size());
    std::string user = encode(info.substr(0, split), in_userinfo_set);
    std::string password = split < info.size() ? encode(info.substr(split + 1), in_userinfo_set) : "";
    if (!user.empty() || !password.empty())
      credentials = user + (password.empty() ? "" : ":" + password) + "@";
  }
  std::size_t port_at = std::string_view::npos;
  for (std::size_t i = 0, inside = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') inside = 1;
    if (authority[i] == ']') inside = 0;
    if (authority[i] == ':' && !inside) {
      port_at = i;
      break;
    }
  }
  std::string_view host = authority.substr(0, port_at);
  std::optional<std::string> parsed_host;
  if (!host.empty() && host.front() == '[') {
    if (host.size() < 2 || host.back() != ']') return std::nullopt;
    parsed_host = ipv6_host(host.substr(1, host.size() - 2));
  } else {
    parsed_host = opaque_host(host);
  }
  if (!parsed_host) return std::nullopt;
  std::string port;
  if (port_at != std::string_view::npos) {
    if (host.empty()) return std::nullopt;
    std::string_view digits = authority.substr(port_at + 1);
    unsigned long value = 0;
    for (char c : digits) {
      if (!g_ascii_isdigit(c)) return std::nullopt;
      value = value * 10 + static_cast<unsigned long>(c - '0');
      if (value > 65535) return std::nullopt;
    }
    if (!digits.empty()) port = ":" + std::to_string(value);
  }
  return "//" + credentials + *parsed_host + port;
}

}  // namespace

std::optional<std::string> parse_absolute_url(const std::string& text) {
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return std::nullopt;
  // Control characters never belong in a link handed over by the system; a parser would only drop or escape
  // them.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  std::string_view in = text;
  while (!in.empty() && in.front() == ' ') in.remove_prefix(1);
  while (!in.empty() && in.back() == ' ') in.remove_suffix(1);

  std::size_t colon = 0;
  if (in.empty() || !g_ascii_isalpha(in[0])) return std::nullopt;
  while (colon < in.size() &&
         (g_ascii_isalnum(in[colon]) || in[colon] == '+' || in[colon] == '-' || in[colon] == '.'))
    ++colon;
  if (colon == in.size() || in[colon] != ':') return std::nullopt;
  std::string scheme(in.substr(0, colon));
  for (char& c : scheme) c = g_ascii_tolower(c);
  // Web and file addresses follow rules of their own (host names, default ports, "\" as "/"); no link of
  // this program is one, so they are not taken apart here.
  for (const char* special : {"http", "https", "ws", "wss", "ftp", "file"})
    if (scheme == special) return std::nullopt;

  // "#" ends every part before the fragment, and the first "?" before it every part before the query.
  std::string_view rest = in.substr(colon + 1);
  std::optional<std::string> query, fragment;
  if (auto hash = rest.find('#'); hash != std::string_view::npos)
    fragment = encode(rest.substr(hash + 1), in_fragment_set), rest = rest.substr(0, hash);
  if (auto mark = rest.find('?'); mark != std::string_view::npos)
    query = encode(rest.substr(mark + 1), in_query_set), rest = rest.substr(0, mark);

  std::string out = scheme + ":";
  if (rest.empty() || rest[0] != '/') {
    out += encode(rest, in_c0_set);  // an opaque path, such as "corvantis:x"
  } else {
    const bool has_host = rest.size() >= 2 && rest[1] == '/';
    // The text after the "/" that starts the path; a host with nothing after it has no path at all.
    std::optional<std::string_view> path = rest.substr(1);
    if (has_host) {
      std::string_view authority = rest.substr(2);
      std::size_t slash = authority.find('/');
      path = slash == std::string_view::npos ? std::nullopt : std::optional(authority.substr(slash + 1));
      authority = authority.substr(0, std::min(slash, authority.size()));
      auto parsed = parse_authority(authority);
      if (!parsed) return std::nullopt;
      out += *parsed;
    }
    // Segments, with "." and ".." (also escaped) resolved as the standard does.
    std::vector<std::string> segments;
    for (std::size_t start = 0; path;) {
      std::size_t end = std::min(path->find('/', start), path->size());
      std::string segment = encode(path->substr(start, end - start), in_path_set);
      bool last = end == path->size();
      if (double_dot(segment)) {
        if (!segments.empty()) segments.pop_back();
        if (last) segments.emplace_back();
      } else if (single_dot(segment)) {
        if (last) segments.emplace_back();
      } else {
        segments.push_back(std::move(segment));
      }
      if (last) break;
      start = end + 1;
    }
    // Without a host, a path that starts with an empty segment would read back as one.
    if (!has_host && segments.size() > 1 && segments[0].empty()) out += "/.";
    for (const auto& segment : segments) out += "/" + segment;
  }
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<std::string> DeepLinks::accept(const std::vector<std::string>& args) const {
  if (!config_) return std::nullopt;
  if (args.size() != 2) return std::nullopt;  // the program's path, then exactly one link
  auto url = parse_absolute_url(args[1]);
  if (!url) return std::nullopt;
  std::string scheme = url->substr(0, url->find(':'));
  const auto& schemes = config_->desktop_schemes;
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return std::nullopt;
  return url;
}

std::optional<std::string> DeepLinks::take(const std::vector<std::string>& args) {
  auto url = accept(args);
  if (url) {
    std::lock_guard lock(mutex_);
    current_ = std::vector<std::string>{*url};
  }
  return url;
}

void DeepLinks::hand_over(AppHandle& app, const std::vector<std::string>& args) {
  // The new-link event: kNewLinkEvent ("deep-link:received") with the payload [url], to every page.
  if (auto url = take(args)) app.emit_all(kNewLinkEvent, Json::array({*url}), "");
}

std::optional<std::vector<std::string>> DeepLinks::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

}  // namespace corvantis::shell
