#include "shell/page_caller.h"

#include <fstream>
#include <random>

namespace corvantis::shell {

std::string new_frame_secret() {
  unsigned char bytes[16] = {};
  std::ifstream random("/dev/urandom", std::ios::binary);
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  static const char digits[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) secret += {digits[b >> 4], digits[b & 15]};
  return secret;
}

std::string top_frame_script(std::string_view handler, std::string_view secret) {
  // The wrapper is an own, fixed property of this frame's handler object: the frame's scripts keep calling
  // postMessage as before, and the secret stays inside the closure.
  std::string h(handler), s(secret);
  return "(function () {\n"
         "  var ns = window.webkit && window.webkit.messageHandlers;\n"
         "  var h = ns && ns." +
         h +
         ";\n"
         "  if (!h) return;\n"
         "  var post = h.postMessage;\n"
         "  var marked = function (m) {\n"
         "    return post.call(h, typeof m === \"string\" ? \"" +
         s +
         "\" + m : m);\n"
         "  };\n"
         // Bound, so that its source text (and the secret in it) cannot be read back.
         "  Object.defineProperty(h, \"postMessage\", { value: marked.bind(null), writable: false, "
         "configurable: false });\n"
         // The page object of a handler is made anew once nothing holds it, without the wrapper: the window
         // holds this one for as long as the page lives.
         "  Object.defineProperty(window, \"__corvantisChannel\", { value: h, writable: false, configurable: "
         "false });\n"
         "})();";
}

bool take_top_frame_mark(std::string& message, std::string_view secret) {
  if (secret.empty() || message.size() < secret.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) diff |= static_cast<unsigned char>(message[i] ^ secret[i]);
  if (diff != 0) return false;
  message.erase(0, secret.size());
  return true;
}

}  // namespace corvantis::shell
