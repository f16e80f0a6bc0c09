#pragma once
// Where a window's frames may go. The top frame stays on the program's own pages: anything else is
// refused there and offered to the system's handler. A sub-frame (the design previews of answers) may
// load only the hosts the page's frame-src names (and empty frames), never the program's own pages, and
// is never handed to the system's handler: a frame that keeps navigating must not open a browser window
// each time. Only what the user asked for (a click, a key) is handed over when the frame is not known
// to be the top one: a script cannot make the program open windows.

#include <span>
#include <string>
#include <string_view>

namespace corvantis::shell {

// Which frame navigates. Some web views say so only once the answer arrives: before that it is unknown.
enum class NavigatingFrame { Main, Sub, Unknown };

enum class NavigationVerdict {
  Proceed,
  Refuse,
  RefuseAndOpenExternally,
};

struct NavigationRules {
  std::string_view own_origin;  // "scheme://host[:port]" of the program's pages
  std::span<const std::string>
      frame_sources;  // frame-src source expressions: "https://*.example.com", "http://127.0.0.1:*"
};

// A navigation of an existing frame (`new_window` false) or a request for a new top-level window.
// `user_gesture`: the user's click or key started it, not a script.
NavigationVerdict decide_navigation(std::string_view url, NavigatingFrame frame, bool new_window,
                                    bool user_gesture, const NavigationRules& rules);

// True when `url` matches one of the source expressions (scheme, host with an optional "*." prefix for
// sub-domains, and port: none for the scheme's default, a number, or "*").
bool frame_source_allows(std::string_view url, std::span<const std::string> sources);

}  // namespace corvantis::shell
