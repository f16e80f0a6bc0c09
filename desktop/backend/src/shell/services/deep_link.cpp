#include "shell/services/deep_link.h"

#include <glib.h>

#include <algorithm>

namespace corvantis::shell {

std::optional<std::string> parse_absolute_url(const std::string& text) {
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return std::nullopt;
  // Control characters never belong in a link handed over by the system; a parser would only escape them.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  // Escapes stay as they came (an escaped "&" stays escaped); what must be escaped, like a space, is.
  GError* error = nullptr;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  char* s = g_uri_to_string(uri);
  std::string out = s ? s : "";
  g_free(s);
  g_uri_unref(uri);
  if (out.empty()) return std::nullopt;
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
